/*
 * Holds the fixed table of home tabs, lookups over it, and the sizing of the unread badge. The
 * table is built once, on first use, and is indexed by the enum's value. Its rows must therefore
 * stay in HomeTab's order.
 */
#include "core/features/home/home_tab.h"

#include "core/features/home/home_routes.h"

namespace kestrow {

const std::array<HomeTabInfo, 5>& homeTabs() {
  static const std::array<HomeTabInfo, 5> tabs = {{
      {HomeTab::receive, "receiveTab.title", "tab_receive", "tab_receive_select_desktop", "接收_tab",
       "接收页", homeRoutes::receiveTab},
      {HomeTab::send, "sendTab.title", "tab_send", "tab_send_select_desktop", "发送_tab", "发送页",
       homeRoutes::sendTab},
      {HomeTab::msg, "supplement.msg", "tab_msg", "tab_msg_select_desktop", "聊天_tab", "聊天页",
       homeRoutes::msgTab},
      {HomeTab::history, "added.history", "tab_history", "tab_history_select_desktop", "历史记录_tab",
       "历史记录页", homeRoutes::historyTab},
      // Settings open as a page of their own (the settings button), never as a tab's view.
      {HomeTab::setting, "settingsTab.title", "", "", "设置_tab", "", std::nullopt},
  }};
  return tabs;
}

const HomeTabInfo& homeTabInfo(HomeTab tab) {
  // There is no bounds check, so this depends on row i describing the tab whose value is i.
  return homeTabs()[static_cast<int>(tab)];
}

std::optional<HomeTab> homeTabFromIndex(int index) {
  // Only 0 to 4 map straight onto the enum; -1 or 5 give nullopt.
  if (index < 0 || index >= static_cast<int>(homeTabs().size())) return std::nullopt;
  return static_cast<HomeTab>(index);
}

std::optional<UnreadBadge> unreadBadge(int unread) {
  // A count of zero or less shows no badge at all.
  if (unread <= 0) return std::nullopt;
  if (unread < 10) return UnreadBadge{std::to_string(unread), 20};
  if (unread < 100) return UnreadBadge{std::to_string(unread), 25};
  return UnreadBadge{"99+", 30};
}

}  // namespace kestrow
