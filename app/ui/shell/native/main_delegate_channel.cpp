/*
 * Wraps the host's method channel. getPendingFiles turns the host's answer into paths or an error.
 * listenToPendingFiles installs one handler that forwards each onPendingFiles call to the current
 * listener. The handler captures this, so the destructor removes it while a listener is held.
 */
#include "shell/native/main_delegate_channel.h"

#include "core/runtime/logger.h"

namespace kestrow {
namespace {

// Paths are texts; anything else in the list is skipped rather than failing the whole batch.
std::optional<std::vector<std::string>> pathsOf(const channel::EncodableValue& value) {
  if (!value.is<channel::EncodableList>()) return std::nullopt;
  std::vector<std::string> paths;
  for (const auto& item : value.as<channel::EncodableList>()) {
    // Empty texts are dropped too, so ["a", 3, ""] gives ["a"], while a value that is not a list
    // gives no result at all.
    if (item.is<std::string>() && !item.as<std::string>().empty()) paths.push_back(item.as<std::string>());
  }
  return paths;
}

}  // namespace

void MainDelegateChannel::getPendingFiles(std::function<void(PendingFiles)> done) const {
  _channel.invokeMethod("getPendingFiles", {}, [done = std::move(done)](channel::MethodResponse response) {
    PendingFiles result;
    using Kind = channel::MethodResponse::Kind;
    if (response.kind == Kind::error) {
      result.error = Error{response.errorCode, response.errorMessage};
    } else if (response.kind == Kind::notImplemented) {
      result.error = Error{"UNIMPLEMENTED", "The host does not answer getPendingFiles"};
    } else if (auto paths = pathsOf(response.value)) {
      result.paths = std::move(*paths);
    } else {
      result.error = Error{"UNKNOWN", "Unable to get files"};
    }
    done(std::move(result));
  });
}

void MainDelegateChannel::listenToPendingFiles(PathsListener listener) {
  const bool installed = static_cast<bool>(_listener);
  _listener = std::move(listener);
  // Installing the handler again would replace it; the first one stays and reads the new listener.
  if (installed) return;
  _channel.setMethodCallHandler(
      [this](const channel::MethodCall& call, std::unique_ptr<channel::MethodResult> result) {
        if (call.method == "onPendingFiles") {
          if (auto paths = pathsOf(call.arguments); paths && !paths->empty()) {
            if (_listener) _listener(std::move(*paths));
          } else {
            Logger::named("MainDelegateChannel").warning("onPendingFiles without a list of paths");
          }
        }
        // Every call is answered with success, including unknown methods and bad arguments, so no
        // call from the host is left unanswered.
        result->success();
      });
}

MainDelegateChannel::~MainDelegateChannel() {
  if (_listener) _channel.setMethodCallHandler(nullptr);
}

}  // namespace kestrow
