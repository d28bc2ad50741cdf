/*
 * Turns the home controller's state and the tab table into what the home page shows, and the
 * page's gestures into tab changes. The current tab is read from a mirror of the controller, so
 * the page follows a tab only after the posted ChangeTabAction is handled on the core loop.
 * `_tappedTab` remembers the last tab asked for on the GUI side, and `_unread` holds the last
 * count given to setUnread.
 */
#include "pages/home/home/home_page_view_model.h"

#include <QFileInfo>

#include "bridge/navigator.h"

namespace kestrow {

HomePageViewModel::HomePageViewModel(CoreLoop& loop, HomePageController& controller, Navigator& navigator,
                                     TextLookup texts, Hooks hooks, const Clock& clock, QObject* parent)
    : QObject(parent),
      _loop(loop),
      _controller(controller),
      _navigator(navigator),
      _texts(std::move(texts)),
      _hooks(std::move(hooks)),
      _backGate(clock),
      _mirror(loop, controller) {
  connect(&_mirror, &StateMirrorBase::changed, this, &HomePageViewModel::currentTabChanged);
}

int HomePageViewModel::currentTab() const {
  return static_cast<int>(_mirror.state()->currentTab);
}

QStringList HomePageViewModel::tabRoutes() const {
  QStringList routes;
  for (const auto& info : homeTabs()) {
    // A tab without a route yields an empty string, which keeps the list aligned with tab indexes.
    const auto route = info.route ? info.route->name() : std::string_view();
    routes << QString::fromUtf8(route.data(), static_cast<qsizetype>(route.size()));
  }
  return routes;
}

QVariantList HomePageViewModel::railTabs() const {
  QVariantList out;
  for (const auto& info : homeTabs()) {
    if (info.tab == HomeTab::setting) continue;  // settings open from their own button
    out << QVariantMap{{"label", _texts(info.labelKey)},
                       {"icon", QString::fromUtf8(info.icon)},
                       {"selectedIcon", QString::fromUtf8(info.selectedIcon)}};
  }
  return out;
}

QString HomePageViewModel::badgeText() const {
  // With no badge from unreadBadge, the text is empty and the width below is 0.
  auto badge = unreadBadge(_unread);
  return badge ? QString::fromStdString(badge->text) : QString();
}

int HomePageViewModel::badgeWidth() const {
  auto badge = unreadBadge(_unread);
  return badge ? badge->width : 0;
}

void HomePageViewModel::setUnread(int unread) {
  // An unchanged count emits nothing, so the badge bindings are not evaluated again.
  if (unread == _unread) return;
  _unread = unread;
  emit unreadChanged();
}

void HomePageViewModel::changeTab(HomeTab tab) {
  _loop.post([controller = &_controller, tab] { controller->dispatch(ChangeTabAction{tab}); });
}

void HomePageViewModel::tapTab(int index) {
  auto tab = homeTabFromIndex(index);
  if (!tab) return;
  // Scrolls only on a second tap of the message tab while chats are unread. For example, receive
  // then msg only switches tabs, but msg then msg with `_unread` 3 scrolls.
  if (*tab == HomeTab::msg && _tappedTab == HomeTab::msg && _unread > 0) {
    if (_hooks.scrollToUnread) _hooks.scrollToUnread();
  }
  _tappedTab = *tab;
  changeTab(*tab);
}

void HomePageViewModel::back() {
  // Quitting happens only when the gate, timed by the clock given to the constructor, accepts the
  // press; any other press shows its toast instead.
  if (_backGate.press()) {
    if (_hooks.quit) _hooks.quit();
    return;
  }
  _navigator.toast(QString::fromUtf8(BackPressGate::toast));
}

void HomePageViewModel::firstFrame() {
  // The first frame always selects the receive tab before the hook runs, matching `_tappedTab`'s
  // starting value.
  changeTab(HomeTab::receive);
  if (_hooks.firstFrame) _hooks.firstFrame();
}

void HomePageViewModel::openSettings() {
  _navigator.push("SettingsTab");
}

void HomePageViewModel::dropUrls(const QList<QUrl>& urls) {
  std::vector<std::string> paths;
  for (const auto& url : urls) {
    // Non-local URLs are dropped without notice.
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  }
  if (_hooks.dropped && !paths.empty()) _hooks.dropped(std::move(paths));
  // The switch to the send tab happens even when no local file was dropped or no hook is set.
  _tappedTab = HomeTab::send;
  changeTab(HomeTab::send);
}

}  // namespace kestrow
