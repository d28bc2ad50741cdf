#pragma once

#include "pages/page_context.h"

namespace kestrow {

class RouteTable;

// "/SplashPage" (the picture shown while the start routine runs; it needs no view model) and the
// agreement dialogs the start routine may show over it.
void registerSplashPages(RouteTable& routes, const PageContext& context);

}  // namespace kestrow
