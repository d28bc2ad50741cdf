#pragma once

#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <memory>

#include "bridge/state_mirror.h"
#include "core/features/home/home_page_controller.h"
#include "core/runtime/clock.h"
#include "pages/page_context.h"

namespace kestrow {

class Navigator;

// The home page's view model: rail items, the current tab, the unread badge, the back action and
// dropped files. Tab changes go through the home controller on the core loop.
class HomePageViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(int currentTab READ currentTab NOTIFY currentTabChanged)
  Q_PROPERTY(QVariantList railTabs READ railTabs NOTIFY textsChanged)
  // The route of each tab's view, in tab order; empty for a tab without one.
  Q_PROPERTY(QStringList tabRoutes READ tabRoutes CONSTANT)
  Q_PROPERTY(QString badgeText READ badgeText NOTIFY unreadChanged)
  Q_PROPERTY(int badgeWidth READ badgeWidth NOTIFY unreadChanged)

 public:
  using TextLookup = std::function<QString(const char* key)>;
  using Hooks = HomePageHooks;

  HomePageViewModel(CoreLoop& loop, HomePageController& controller, Navigator& navigator, TextLookup texts,
                    Hooks hooks, const Clock& clock = Clock::system(), QObject* parent = nullptr);

  int currentTab() const;
  QVariantList railTabs() const;
  QStringList tabRoutes() const;
  QString badgeText() const;
  int badgeWidth() const;

  void setUnread(int unread);
  void refreshTexts() { emit textsChanged(); }

  Q_INVOKABLE void tapTab(int index);
  Q_INVOKABLE void back();
  Q_INVOKABLE void firstFrame();
  Q_INVOKABLE void openSettings();
  Q_INVOKABLE void dropUrls(const QList<QUrl>& urls);

 signals:
  void currentTabChanged();
  void textsChanged();
  void unreadChanged();

 private:
  void changeTab(HomeTab tab);

  CoreLoop& _loop;
  HomePageController& _controller;
  Navigator& _navigator;
  TextLookup _texts;
  Hooks _hooks;
  BackPressGate _backGate;
  StateMirror<HomePageVm> _mirror;
  HomeTab _tappedTab = HomeTab::receive;
  int _unread = 0;
};

}  // namespace kestrow
