#pragma once

#include "core/runtime/route_id.h"

namespace kestrow::homeRoutes {

// The home page with its tabs; the root of the stack once the splash page has run.
inline constexpr RouteId homePage{"/HomePage"};

}  // namespace kestrow::homeRoutes
