#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/runtime/route_id.h"

namespace kestrow {

// The tabs of the home page, in page order. The rail shows the first four; settings open as a page.
enum class HomeTab { receive = 0, send = 1, msg = 2, history = 3, setting = 4 };

struct HomeTabInfo {
  HomeTab tab;
  const char* labelKey;
  const char* icon;
  const char* selectedIcon;
  const char* clickName;   // reported with the page name "首页"
  const char* openedPage;  // reported with the page name "导航栏"; empty: not reported
  // The route of the tab's view (see home_routes.h); none: the tab has no view on the home page.
  std::optional<RouteId> route;
};

const std::array<HomeTabInfo, 5>& homeTabs();
const HomeTabInfo& homeTabInfo(HomeTab tab);
std::optional<HomeTab> homeTabFromIndex(int index);

// The unread badge of the message tab: "7" in a box 20 wide, "42" 25 wide, "99+" 30 wide.
struct UnreadBadge {
  std::string text;
  int width = 0;
};
std::optional<UnreadBadge> unreadBadge(int unread);

}  // namespace kestrow
