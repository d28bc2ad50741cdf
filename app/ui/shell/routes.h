#pragma once

#include "pages/page_context.h"

namespace kestrow {

class RouteTable;

// Every page, tab and dialog of the program: one line per feature, each calling the registration of
// that feature's page folder over the running program. The entry routine and the test that opens
// every route both call this, so a view added here is checked too.
void registerAppPages(RouteTable& routes, const PageContext& context);

}  // namespace kestrow
