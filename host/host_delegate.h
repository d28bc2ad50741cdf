#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel/method_channel.h"
#include "group_defaults.h"

namespace kestrow {

// What the delegate does to the main window and the application.
class HostWindowPort {
 public:
  virtual ~HostWindowPort() = default;
  // Activates the application and brings the main window to the front.
  virtual void bringToFront() = 0;
  virtual void quit() = 0;
};

// The host's own status item: a tray icon whose menu opens the window and quits.
class StatusItemPort {
 public:
  virtual ~StatusItemPort() = default;
  virtual void setUp(const std::string& openTitle, const std::string& quitTitle, std::function<void()> open,
                     std::function<void()> quit) = 0;
};

// The host's side of "main-delegate-channel": it queues the files and texts opened with the program
// (PendingItems) and hands them to the user interface. Nothing queued is lost: the host pushes
// nothing before the interface's first "getPendingFiles", and a queue gives up its items only after
// a call that delivered them was answered. A queue file that cannot be used (an unwritable or full
// data folder) stops nothing: the program goes on without it, and the interface's "getPendingFiles"
// is answered with the error "UNAVAILABLE" and the reason, for the person to be told. Nothing here
// throws. Main thread only.
class HostDelegate {
 public:
  static constexpr const char* channelName = "main-delegate-channel";
  // Runs a function on a later turn of the main loop.
  using Post = std::function<void(std::function<void()>)>;

  HostDelegate(GroupDefaults& defaults, HostWindowPort& window, StatusItemPort& statusItem, Post post);
  ~HostDelegate();
  HostDelegate(const HostDelegate&) = delete;
  HostDelegate& operator=(const HostDelegate&) = delete;

  // Opens the channel on `messenger` and starts observing the queue (at once: items queued before
  // are seen now).
  void applicationDidFinishLaunching(channel::BinaryMessenger& messenger);

  // Files opened with the program: their bookmarks are appended to the queue with one write per call,
  // however many there are. A file whose bookmark cannot be made (missing, a loop of links) is left
  // out, its line printed; the paths left out are returned, each with its reason ("<path> (<error>)"),
  // all of them when the queue cannot be written.
  bool openFile(const std::string& path);
  std::vector<std::string> openFiles(const std::vector<std::string>& paths);
  // A text handed over; none queues nothing. False when the queue could not take it.
  bool openContents(const std::optional<std::string>& text);

  void openApp() { _window.bringToFront(); }
  void quitApp() { _window.quit(); }

  // Hands both queues to the interface ("onPendingFiles", "onPendingStrings") once it listens.
  void sendPendingItemsToUi();

  void handle(const channel::MethodCall& call, channel::MethodResult& result);

 private:
  void setupPendingItemsObservation();
  void setupStatusBarItem(const channel::EncodableValue& i18n);
  bool deliverFiles();
  bool deliverStrings();
  std::vector<std::string> resolve(const ByteList& bookmarks) const;
  // Remembers the last failure of the queue file until the interface is told, with one line on
  // standard output for each new one.
  void queueFailed(const std::exception& error);
  // Runs a step on the queue file; false when it failed.
  bool onQueue(const std::function<void()>& step);

  GroupDefaults& _defaults;
  HostWindowPort& _window;
  StatusItemPort& _statusItem;
  Post _post;
  std::unique_ptr<channel::MethodChannel> _channel;
  std::unique_ptr<DefaultsObservation> _pendingFilesObservation;
  std::unique_ptr<DefaultsObservation> _pendingStringsObservation;
  bool _uiListening = false;
  bool _sending = false;
  bool _sendAgain = false;
  std::optional<std::string> _queueProblem;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kestrow
