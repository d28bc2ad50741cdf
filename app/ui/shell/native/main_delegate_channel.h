#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "channel/method_channel.h"

namespace kestrow {

// The user-interface side of the channel to the host program: files opened with the application
// before it was ready, and those opened later.
class MainDelegateChannel {
 public:
  static constexpr const char* channelName = "main-delegate-channel";

  struct Error {
    std::string code;
    std::string message;
  };
  struct PendingFiles {
    std::vector<std::string> paths;
    std::optional<Error> error;  // set instead of paths when the call failed
  };
  using PathsListener = std::function<void(std::vector<std::string> paths)>;

  explicit MainDelegateChannel(channel::BinaryMessenger& messenger) : _channel(messenger, channelName) {}
  ~MainDelegateChannel();
  MainDelegateChannel(const MainDelegateChannel&) = delete;
  MainDelegateChannel& operator=(const MainDelegateChannel&) = delete;

  // Asks the host for the files opened before start. No answer is the error "UNKNOWN" ("Unable to
  // get files"); other channel errors are passed on. `done` runs on the thread of the host's answer.
  void getPendingFiles(std::function<void(PendingFiles)> done) const;

  // Installs the handler for the host's calls (once; later calls only change the listener) and
  // passes every "onPendingFiles" list to `listener`, in order. Other methods of the host
  // ("onPendingStrings") are answered with an empty success and otherwise ignored.
  void listenToPendingFiles(PathsListener listener);

 private:
  channel::MethodChannel _channel;
  PathsListener _listener;
};

}  // namespace kestrow
