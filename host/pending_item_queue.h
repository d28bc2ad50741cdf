#pragma once

#include <functional>
#include <string>
#include <vector>

#include "channel/method_channel.h"

namespace kestrow {

// Files and texts opened with the application, kept until the user interface asks for them: nothing
// queued is dropped before "getPendingFiles" has taken it. Main thread only.
class PendingItemQueue {
 public:
  static constexpr const char* channelName = "main-delegate-channel";

  // `bringToFront` runs when the user interface takes the queued files.
  PendingItemQueue(channel::BinaryMessenger& messenger, std::function<void()> bringToFront = {});

  // Queues paths (files opened with the program, or given on its command line). Once the user
  // interface has asked for the queue, later paths are handed to it at once with "onPendingFiles".
  void addFiles(const std::vector<std::string>& paths);
  void addStrings(const std::vector<std::string>& texts);

  const std::vector<std::string>& files() const { return _files; }

 private:
  void handle(const channel::MethodCall& call, channel::MethodResult& result);

  channel::MethodChannel _channel;
  std::function<void()> _bringToFront;
  std::vector<std::string> _files;
  std::vector<std::string> _strings;
  bool _uiListening = false;
};

// The command-line arguments that are paths (everything but the program's own flags).
std::vector<std::string> pathArguments(const std::vector<std::string>& arguments);

}  // namespace kestrow
