#pragma once

#include "pages/page_context.h"

#include <functional>
#include <memory>

namespace kestrow {

class CoreLoop;
class Navigator;
class RouteTable;
class WebSharePageVm;

// What the web share page needs from the running app; empty members leave a page without a core
// (as the test that opens every route builds it).
struct WebSharePageRouteDeps {
  CoreLoop* loop = nullptr;
  Navigator* navigator = nullptr;
  // A new page's core view model, over the send selection as it is at that moment.
  std::function<std::shared_ptr<WebSharePageVm>()> create;
};

// "/WebSendPage": the share of the selection to browsers, with its QR codes and requests. Each page
// shares the send selection as it is when the page opens.
void registerWebSharePages(RouteTable& routes, const PageContext& context);

}  // namespace kestrow
