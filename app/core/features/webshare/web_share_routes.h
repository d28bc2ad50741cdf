#pragma once

#include "core/runtime/route_id.h"

namespace kestrow::webShareRoutes {

// The web share page: shares the send selection to browsers while it is shown.
inline constexpr RouteId webSendPage{"/WebSendPage"};

}  // namespace kestrow::webShareRoutes
