#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/chat/chat_database.h"

namespace kestrow {

// What is done with a chat store that SQLite finds damaged or cannot read (SqliteError::damaged):
// nothing of it is lost or overwritten.
class ChatStoreRecovery {
 public:
  // Reads every chat that can still be read from the damaged `file`, moves the file and its journals
  // aside under a name that says when (kept for a person or SQLite's own tools), and starts a new
  // store at `file` holding those chats. Logs what it did, naming the file kept and `reason`. Throws
  // SqliteError when the new store cannot be made.
  static std::unique_ptr<ChatDatabase> recover(const std::filesystem::path& file, const std::string& reason);

  // Where the damaged file goes: beside it, "<name>.damaged-<UTC time>[-n]<extension>".
  static std::filesystem::path asideName(const std::filesystem::path& file);
};

}  // namespace kestrow
