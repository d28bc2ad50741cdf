#include "core/chat/chat_store_recovery.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

#include "core/chat/sqlite_connection.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& recoveryLogger() {
  return Logger::named("ChatDatabase");
}

const char* const journalSuffixes[] = {"-wal", "-shm", "-journal"};

}  // namespace

std::filesystem::path ChatStoreRecovery::asideName(const std::filesystem::path& file) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string stem = file.stem().string() + ".damaged-" + stamp;
  std::filesystem::path aside = file.parent_path() / (stem + file.extension().string());
  std::error_code error;
  for (int n = 2; std::filesystem::exists(aside, error); ++n) {
    aside = file.parent_path() / (stem + "-" + std::to_string(n) + file.extension().string());
  }
  return aside;
}

std::unique_ptr<ChatDatabase> ChatStoreRecovery::recover(const std::filesystem::path& file,
                                                         const std::string& reason) {
  std::vector<ChatModel> kept;
  std::string unread;
  try {
    ChatDatabase damaged(file, ChatDatabase::Salvage{});
    kept = damaged.salvageChats();
  } catch (const std::exception& e) {
    unread = e.what();
  }
  const std::filesystem::path aside = asideName(file);
  std::error_code error;
  std::filesystem::rename(file, aside, error);
  if (error) {
    throw SqliteError(
        fmt::format("Moving the damaged chat store {} aside failed: {}", file.string(), error.message()));
  }
  // The journals go with it, so that the file kept reads as it did.
  for (const char* suffix : journalSuffixes) {
    std::error_code ignored;
    const std::filesystem::path journal = file.string() + suffix;
    if (std::filesystem::exists(journal, ignored)) {
      std::filesystem::rename(journal, aside.string() + suffix, ignored);
    }
  }
  auto fresh = std::make_unique<ChatDatabase>(file);
  fresh->updateChats(kept);
  // One line tells it all, what could not be read of the file included.
  recoveryLogger().warning(fmt::format(
      "The chat store was damaged ({}): it was moved aside to {} and a new store holds the {} chats that "
      "could be read from it{}",
      reason, aside.string(), kept.size(), unread.empty() ? "" : " (nothing could be read: " + unread + ")"));
  return fresh;
}

}  // namespace kestrow
