/*
 * Holds the paths and texts opened with the program until the user interface collects them over
 * the method channel, and turns command-line arguments into absolute paths. "getPendingFiles"
 * empties the file queue and marks the interface as listening; from then on, each `addFiles`
 * pushes the whole queue with "onPendingFiles". That push drops entries only when the answer is a
 * success.
 */
#include "pending_item_queue.h"

#include <filesystem>

namespace kestrow {

PendingItemQueue::PendingItemQueue(channel::BinaryMessenger& messenger, std::function<void()> bringToFront)
    : _channel(messenger, channelName), _bringToFront(std::move(bringToFront)) {
  _channel.setMethodCallHandler(
      [this](const channel::MethodCall& call, std::unique_ptr<channel::MethodResult> result) {
        handle(call, *result);
      });
}

void PendingItemQueue::handle(const channel::MethodCall& call, channel::MethodResult& result) {
  if (call.method == "getPendingFiles") {
    channel::EncodableList list(_files.begin(), _files.end());
    _files.clear();
    _uiListening = true;
    // The hook runs only when one was given, because the default argument leaves it empty.
    if (_bringToFront) _bringToFront();
    result.success(std::move(list));
  } else if (call.method == "getPendingStrings") {
    channel::EncodableList list(_strings.begin(), _strings.end());
    _strings.clear();
    result.success(std::move(list));
  } else if (call.method == "setupStatusBar") {
    result.success();
  } else {
    result.notImplemented();
  }
}

void PendingItemQueue::addFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  _files.insert(_files.end(), paths.begin(), paths.end());
  if (!_uiListening) return;
  // The user interface takes them now; they stay queued until it has answered.
  auto batch = _files;
  channel::EncodableList list(batch.begin(), batch.end());
  _channel.invokeMethod("onPendingFiles", std::move(list),
                        [this, count = batch.size()](channel::MethodResponse r) {
                          // Only the first `count` entries are erased, because paths added while
                          // the call was out stay queued. If "getPendingFiles" has emptied the
                          // queue meanwhile, so that `count` exceeds its size, nothing is erased.
                          if (r.kind == channel::MethodResponse::Kind::success && count <= _files.size()) {
                            _files.erase(_files.begin(), _files.begin() + static_cast<std::ptrdiff_t>(count));
                          }
                        });
}

void PendingItemQueue::addStrings(const std::vector<std::string>& texts) {
  _strings.insert(_strings.end(), texts.begin(), texts.end());
}

std::vector<std::string> pathArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> paths;
  for (const auto& arg : arguments) {
    // An empty argument, or one of the program's own three flags, is never a path.
    if (arg.empty() || arg == "-v" || arg == "--verbose" || arg == "--hidden") continue;
    if (arg.front() == '-') continue;  // another program's flag: never a file of ours
    std::error_code ec;
    auto absolute = std::filesystem::absolute(arg, ec);
    // On failure the argument is kept as given. Otherwise, with the current folder "/home/u",
    // "docs/../a.txt" becomes "/home/u/a.txt".
    paths.push_back(ec ? arg : absolute.lexically_normal().string());
  }
  return paths;
}

}  // namespace kestrow
