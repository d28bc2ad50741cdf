#pragma once

#include "core/runtime/route_id.h"

namespace kestrow::homeRoutes {

// The home page with its tabs; the root of the stack once the splash page has run.
inline constexpr RouteId homePage{"/HomePage"};

// The views of the home page's tabs. Each is a page registered by the tab's own feature; the home page
// asks the navigator for the view and a view model of the current tab's route when it first shows it.
inline constexpr RouteId receiveTab{"ReceiveTab"};
inline constexpr RouteId sendTab{"SendTab"};
inline constexpr RouteId msgTab{"MsgTab"};
inline constexpr RouteId historyTab{"HistoryTab"};

}  // namespace kestrow::homeRoutes
