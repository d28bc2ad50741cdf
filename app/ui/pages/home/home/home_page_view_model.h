#pragma once

#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <memory>

#include "bridge/state_mirror.h"
#include "core/features/home/home_page_controller.h"
#include "core/runtime/clock.h"

namespace kestrow {

class Navigator;

// The home page's view model: rail items, the current tab, the unread badge, the back action and
// dropped files. Tab changes go through the home controller on the core loop.
class HomePageViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(int currentTab READ currentTab NOTIFY currentTabChanged)
  Q_PROPERTY(QVariantList railTabs READ railTabs NOTIFY textsChanged)
  Q_PROPERTY(QStringList tabPages READ tabPages CONSTANT)
  Q_PROPERTY(QString badgeText READ badgeText NOTIFY unreadChanged)
  Q_PROPERTY(int badgeWidth READ badgeWidth NOTIFY unreadChanged)

 public:
  using TextLookup = std::function<QString(const char* key)>;
  struct Hooks {
    std::function<void()> firstFrame;                             // post-initialisation
    std::function<void(std::vector<std::string> paths)> dropped;  // into the send selection
    std::function<void()> quit;
  };

  HomePageViewModel(CoreLoop& loop, HomePageController& controller, Navigator& navigator, TextLookup texts,
                    Hooks hooks, const Clock& clock = Clock::system(), QObject* parent = nullptr);

  int currentTab() const;
  QVariantList railTabs() const;
  QStringList tabPages() const { return _tabPages; }
  QString badgeText() const;
  int badgeWidth() const;

  void setUnread(int unread);
  void setTabPage(HomeTab tab, const QString& url) { _tabPages[static_cast<int>(tab)] = url; }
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
  QStringList _tabPages;
  HomeTab _tappedTab = HomeTab::receive;
  int _unread = 0;
};

}  // namespace kestrow
