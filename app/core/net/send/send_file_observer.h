#pragma once

#include <optional>
#include <string>

namespace kestrow {

// Told the outcome of each accepted file of a session that was started from a chat, so the chat can
// record one message per file. Called on the core loop.
class SendFileObserver {
 public:
  virtual ~SendFileObserver() = default;
  // `path` is the file's local path (none for bytes sent from memory).
  virtual void fileEnded(const std::optional<std::string>& path, const std::string& fileName,
                         bool delivered) = 0;
};

}  // namespace kestrow
