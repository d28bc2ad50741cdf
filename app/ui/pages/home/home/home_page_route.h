#pragma once

#include "pages/page_context.h"

namespace kestrow {

class RouteTable;

// "/HomePage": the rail and the tabs. Each tab's view is the page its own feature registers under the
// tab's route (home_routes.h); the home page asks the navigator for it when the tab is first shown.
void registerHomePages(RouteTable& routes, const PageContext& context);

}  // namespace kestrow
