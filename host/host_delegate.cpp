#include "host_delegate.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "core/runtime/logger.h"
#include "file_bookmark.h"
#include "pending_items.h"

namespace kestrow {
namespace {

// Takes the given items out of the list, each once, wherever they are: items that another process
// appended in the meantime stay. Linear in both sizes: a queue of 10,000 files is taken in one pass.
template <class List>
void removeEach(List& list, const List& taken) {
  // What was delivered is almost always the head of the queue, as it was read.
  if (taken.size() <= list.size() && std::equal(taken.begin(), taken.end(), list.begin())) {
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(taken.size()));
    return;
  }
  std::map<typename List::value_type, std::size_t> left;
  for (const auto& item : taken) ++left[item];
  std::erase_if(list, [&](const auto& item) {
    const auto it = left.find(item);
    if (it == left.end() || it->second == 0) return false;
    --it->second;
    return true;
  });
}

channel::EncodableList encodable(const std::vector<std::string>& texts) {
  return channel::EncodableList(texts.begin(), texts.end());
}

constexpr const char* unavailableCode = "UNAVAILABLE";

}  // namespace

HostDelegate::HostDelegate(GroupDefaults& defaults, HostWindowPort& window, StatusItemPort& statusItem,
                           Post post)
    : _defaults(defaults), _window(window), _statusItem(statusItem), _post(std::move(post)) {}

HostDelegate::~HostDelegate() {
  if (_channel) _channel->setMethodCallHandler(nullptr);
}

void HostDelegate::applicationDidFinishLaunching(channel::BinaryMessenger& messenger) {
  _channel = std::make_unique<channel::MethodChannel>(messenger, channelName);
  _channel->setMethodCallHandler(
      [this](const channel::MethodCall& call, std::unique_ptr<channel::MethodResult> result) {
        handle(call, *result);
      });
  setupPendingItemsObservation();
}

void HostDelegate::setupPendingItemsObservation() {
  // Either list, once it holds something, sends what both hold.
  auto observe = [this](const auto& key) {
    return _defaults.observe(key.name, GroupDefaults::Observe::initial, [this, &key] {
      bool waiting = false;
      onQueue([&] { waiting = !_defaults.read(key).empty(); });
      if (waiting) sendPendingItemsToUi();
    });
  };
  _pendingFilesObservation = observe(PendingItems::files());
  _pendingStringsObservation = observe(PendingItems::strings());
}

void HostDelegate::queueFailed(const std::exception& error) {
  // Every reader of the queue meets the same failure: it is told when it is new.
  if (_queueProblem != error.what()) {
    std::printf("The queue of opened items cannot be used: %s\n", error.what());
    std::fflush(stdout);
    Logger::named("HostDelegate").warning("The queue of opened items cannot be used", error.what());
  }
  _queueProblem = error.what();
}

bool HostDelegate::onQueue(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    queueFailed(e);
    return false;
  }
}

bool HostDelegate::openFile(const std::string& path) {
  openFiles({path});
  return true;
}

std::vector<std::string> HostDelegate::openFiles(const std::vector<std::string>& paths) {
  ByteList bookmarks;
  bookmarks.reserve(paths.size());
  std::vector<std::string> queued, leftOut;
  for (const auto& path : paths) {
    std::string error;
    if (auto bookmark = createBookmarkForFile(path, &error)) {
      bookmarks.push_back(std::move(*bookmark));
      queued.push_back(path);
    } else {
      leftOut.push_back(path + " (" + error + ")");
    }
  }
  if (bookmarks.empty()) return leftOut;
  // One write for the whole batch: the queue file is read and replaced once, and a running instance
  // that watches it sees one change, however many files a file manager hands over.
  const bool written = onQueue([&] {
    _defaults.update<ByteList>(PendingItems::files(), [&](ByteList& list) {
      list.insert(list.end(), std::make_move_iterator(bookmarks.begin()),
                  std::make_move_iterator(bookmarks.end()));
    });
  });
  if (!written) {
    for (const auto& path : queued) leftOut.push_back(path + " (" + *_queueProblem + ")");
  }
  return leftOut;
}

bool HostDelegate::openContents(const std::optional<std::string>& text) {
  if (!text) return true;
  return onQueue([&] {
    _defaults.update<TextList>(PendingItems::strings(), [&](TextList& list) { list.push_back(*text); });
  });
}

std::vector<std::string> HostDelegate::resolve(const ByteList& bookmarks) const {
  std::vector<std::string> paths;
  for (const auto& bookmark : bookmarks) {
    if (auto path = SecurityScopedResourceManager::shared().startAccessing(bookmark)) paths.push_back(*path);
  }
  return paths;
}

void HostDelegate::sendPendingItemsToUi() {
  // Before the interface has asked once, nobody may be listening: the items wait in the queue.
  if (!_uiListening || !_channel) return;
  // A write of our own reports a change while we are still sending; the loop below picks it up.
  if (_sending) {
    _sendAgain = true;
    return;
  }
  _sending = true;
  bool sent = false;
  // A queue that fails stops this round; what it still holds goes with the next change.
  onQueue([&] {
    do {
      _sendAgain = false;
      sent = deliverFiles() || sent;
      sent = deliverStrings() || sent;
    } while (_sendAgain);
  });
  _sending = false;
  if (sent) _window.bringToFront();
}

bool HostDelegate::deliverFiles() {
  const auto bookmarks = _defaults.read(PendingItems::files());
  if (bookmarks.empty()) return false;
  const auto paths = resolve(bookmarks);
  // Also run from the interface's answer, where a failure must not reach the interface: the items
  // then stay queued and come once more.
  auto consume = [this, bookmarks] {
    onQueue([&] {
      _defaults.update<ByteList>(PendingItems::files(), [&](ByteList& list) { removeEach(list, bookmarks); });
    });
  };
  if (paths.empty()) {
    consume();  // nothing resolvable: the dead bookmarks go now
    return false;
  }
  // The queue gives the items up when the interface has answered that it took them, however late.
  auto delivered = std::make_shared<bool>(false);
  _channel->invokeMethod(
      "onPendingFiles", encodable(paths),
      [consume, delivered, alive = std::weak_ptr(_alive)](channel::MethodResponse response) {
        if (!alive.lock() || response.kind != channel::MethodResponse::Kind::success) return;
        *delivered = true;
        consume();
      });
  return *delivered;
}

bool HostDelegate::deliverStrings() {
  const auto texts = _defaults.read(PendingItems::strings());
  if (texts.empty()) return false;
  auto delivered = std::make_shared<bool>(false);
  _channel->invokeMethod(
      "onPendingStrings", encodable(texts),
      [this, texts, delivered, alive = std::weak_ptr(_alive)](channel::MethodResponse response) {
        if (!alive.lock() || response.kind != channel::MethodResponse::Kind::success) return;
        *delivered = true;
        onQueue([&] {
          _defaults.update<TextList>(PendingItems::strings(),
                                     [&](TextList& list) { removeEach(list, texts); });
        });
      });
  return *delivered;
}

void HostDelegate::handle(const channel::MethodCall& call, channel::MethodResult& result) {
  if (call.method == "getPendingFiles") {
    _uiListening = true;
    ByteList bookmarks;
    onQueue([&] { bookmarks = _defaults.read(PendingItems::files()); });
    if (auto problem = std::exchange(_queueProblem, std::nullopt)) {
      // Told once, with the last failure since the start. Whatever the queue still holds follows as
      // "onPendingFiles" on the next turn.
      result.error(unavailableCode, "Files opened with Kestrow cannot be added: " + *problem);
    } else {
      result.success(encodable(resolve(bookmarks)));
      _sending = true;  // the removal's change report must not push what was just answered
      onQueue([&] {
        _defaults.update<ByteList>(PendingItems::files(),
                                   [&](ByteList& list) { removeEach(list, bookmarks); });
      });
      _sending = false;
    }
    _window.bringToFront();
    // The interface installs its handler for our calls right after this answer: texts waiting (and
    // files queued meanwhile) go on the next turn.
    _post([this, alive = std::weak_ptr(_alive)] {
      if (alive.lock()) sendPendingItemsToUi();
    });
  } else if (call.method == "getPendingStrings") {
    TextList texts;
    if (!onQueue([&] { texts = _defaults.read(PendingItems::strings()); })) {
      result.error(unavailableCode, "Texts opened with Kestrow cannot be added: " +
                                        *std::exchange(_queueProblem, std::nullopt));
    } else {
      result.success(encodable(texts));
      _sending = true;
      onQueue([&] {
        _defaults.update<TextList>(PendingItems::strings(), [&](TextList& list) { removeEach(list, texts); });
      });
      _sending = false;
    }
    _window.bringToFront();
  } else if (call.method == "setupStatusBar") {
    setupStatusBarItem(call.arguments);
    result.success();
  } else {
    result.notImplemented();
  }
}

void HostDelegate::setupStatusBarItem(const channel::EncodableValue& i18n) {
  // Titles that are missing or not texts fall back to plain English ones.
  auto title = [&i18n](const char* key, const char* fallback) -> std::string {
    if (!i18n.is<channel::EncodableMap>()) return fallback;
    for (const auto& [name, value] : i18n.as<channel::EncodableMap>()) {
      if (name.is<std::string>() && name.as<std::string>() == key && value.is<std::string>()) {
        return value.as<std::string>();
      }
    }
    return fallback;
  };
  _statusItem.setUp(
      title("open", "Open"), title("quit", "Quit"), [this] { openApp(); }, [this] { quitApp(); });
}

}  // namespace kestrow
