#pragma once

#include "pages/page_context.h"
#include "pages/send/send_tab/send_tab_view_model.h"

namespace kestrow {

class RouteTable;

using SendTabRouteDeps = SendTabViewModel::Deps;

// What the send screens take from the running program; members stay empty without a core.
SendTabRouteDeps sendTabRouteDeps(const PageContext& context);

// The send tab's view (the home page's "SendTab"), "/SelectedFilesPage" and the dialogs of sending.
void registerSendPages(RouteTable& routes, const PageContext& context);

}  // namespace kestrow
