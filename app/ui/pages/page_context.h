#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/clock.h"

namespace kestrow {

class AppFeatures;
class CoreLoop;
class EventBusUtil;
class FileRevealPort;
class HomeFeature;
class KeepAwake;
class LocaleSettings;
class Navigator;
class Tr;
struct StoreFeature;

// What the home page's first frame, dropped files and the quit gesture do in the running program.
struct HomePageHooks {
  std::function<void()> firstFrame;                             // post-initialisation
  std::function<void(std::vector<std::string> paths)> dropped;  // into the send selection
  std::function<void()> quit;
  std::function<void()> scrollToUnread;  // the message tab tapped again while it has unread chats
};

// What every page folder registers its routes over (`register<Feature>Pages(routes, context)`): the
// composition of the running program (its core's features and store, built by the core's builders),
// the GUI thread's shared parts and the desktop's ports. The entry routine builds one; a test builds
// one over a headless core, or leaves the core out to open pages without one (they show their empty
// states then). Everything named here outlives the navigator.
struct PageContext {
  CoreLoop* loop = nullptr;
  Navigator* navigator = nullptr;
  Tr* tr = nullptr;
  LocaleSettings* locales = nullptr;
  HomeFeature* home = nullptr;
  // The program's event bus, for the views that listen or fire on it.
  EventBusUtil* events = nullptr;

  // The running core; none: pages open without one.
  AppFeatures* features = nullptr;
  StoreFeature* store = nullptr;

  // The desktop: keeping the screen awake during a transfer, showing files in the file manager.
  KeepAwake* keepAwake = nullptr;
  std::shared_ptr<FileRevealPort> reveal;
  HomePageHooks homeHooks;
  // Put on the clipboard by the share links.
  QString downloadPageUrl;
  // Hands an address to the desktop's browser (the update notice's download page).
  std::function<void(const QString& url)> openUrl;
  const Clock* clock = &Clock::system();
};

}  // namespace kestrow
