#include "core/chat/chat_store_recovery.h"

#include <fmt/format.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string_view>

#include "core/chat/sqlite_connection.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& recoveryLogger() {
  return Logger::named("ChatDatabase");
}

const char* const journalSuffixes[] = {"-wal", "-shm", "-journal"};

constexpr std::size_t headerSize = 100;

// SQLite reads nothing of a file whose first 100 bytes it cannot read (their magic string, or a
// schema format it does not know), however whole every page after them is.
bool headerUnreadable(const SqliteError& e) {
  const int code = e.code() & 0xFF;
  return code == SQLITE_NOTADB || code == SQLITE_FORMAT ||
         std::string_view(e.what()).find("unsupported file format") != std::string_view::npos;
}

// The header every store of ours is made with, whatever was written over it. No count of pages (SQLite
// takes it from the file's size then) and no free pages: the file is only read.
std::string storeHeader(std::uint32_t pageSize, bool wal) {
  std::string header(headerSize, '\0');
  const auto put = [&](std::size_t at, std::uint32_t value, std::size_t bytes) {
    for (std::size_t i = bytes; i-- > 0; value >>= 8) header[at + i] = static_cast<char>(value & 0xFF);
  };
  header.replace(0, 16, "SQLite format 3\0", 16);
  put(16, pageSize == 65536 ? 1 : pageSize, 2);
  header[18] = header[19] = wal ? 2 : 1;
  header[21] = 64;  // payload fractions, fixed
  header[22] = 32;
  header[23] = 32;
  put(24, 1, 4);  // change counter; "valid for" (92) stays 0, so the pages are counted from the file size
  put(40, 1, 4);  // schema cookie
  put(44, 4, 4);  // schema format
  put(56, 1, 4);  // UTF-8
  return header;
}

// The page size the file's header still tells first, then SQLite's default, which the store keeps,
// then every other one.
std::vector<std::uint32_t> pageSizesToTry(std::string_view original) {
  std::vector<std::uint32_t> sizes;
  if (original.size() >= 18) {
    const std::uint32_t told = static_cast<std::uint32_t>(static_cast<unsigned char>(original[16]) << 8 |
                                                          static_cast<unsigned char>(original[17]));
    const std::uint32_t size = told == 1 ? 65536 : told;
    if (size >= 512 && size <= 65536 && (size & (size - 1)) == 0) sizes.push_back(size);
  }
  for (const std::uint32_t size : {4096u, 512u, 1024u, 2048u, 8192u, 16384u, 32768u, 65536u}) {
    if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) sizes.push_back(size);
  }
  return sizes;
}

// Reads the chats of a file whose header SQLite cannot read from a copy of it beside it under the
// header the store is made with, so that the file itself is kept as it was. Page sizes are tried
// until one gives chats; none read gives none.
std::vector<ChatModel> salvageUnderNewHeader(const std::filesystem::path& file) {
  std::string original(headerSize, '\0');
  {
    std::ifstream in(file, std::ios::binary);
    in.read(original.data(), static_cast<std::streamsize>(headerSize));
    original.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  }
  std::string name = file.string() + ".salvage-XXXXXX";
  const int fd = ::mkstemp(name.data());  // the owner's only, as the store
  if (fd < 0)
    throw SqliteError("Making a copy of the chat store failed: " + std::string(std::strerror(errno)));
  ::close(fd);
  const std::filesystem::path copy = name;
  struct Removal {
    const std::filesystem::path& copy;
    ~Removal() {
      std::error_code ignored;
      for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(copy.string() + suffix, ignored);
    }
  } removal{copy};
  constexpr auto replace = std::filesystem::copy_options::overwrite_existing;
  std::filesystem::copy_file(file, copy, replace);
  // Texts written since the last checkpoint are in the log, which the copy reads as its own.
  std::error_code noLog;
  const bool wal = std::filesystem::exists(file.string() + "-wal", noLog);
  if (wal) std::filesystem::copy_file(file.string() + "-wal", copy.string() + "-wal", replace);
  std::vector<ChatModel> chats;
  for (const std::uint32_t pageSize : pageSizesToTry(original)) {
    {
      const std::string header = storeHeader(pageSize, wal);
      std::fstream out(copy, std::ios::binary | std::ios::in | std::ios::out);
      out.write(header.data(), static_cast<std::streamsize>(header.size()));
      if (!out.flush()) throw SqliteError("Writing a header into a copy of the chat store failed");
    }
    try {
      ChatDatabase copied(copy, ChatDatabase::Salvage{.readOnly = true});
      chats = copied.salvageChats();
      if (!chats.empty()) break;
    } catch (const SqliteError&) {
      // Not its page size.
    }
  }
  return chats;
}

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
  bool headerLost = false;
  try {
    ChatDatabase damaged(file, ChatDatabase::Salvage{});
    kept = damaged.salvageChats();
  } catch (const SqliteError& e) {
    unread = e.what();
    headerLost = headerUnreadable(e);
  } catch (const std::exception& e) {
    unread = e.what();
  }
  if (headerLost) {
    try {
      kept = salvageUnderNewHeader(file);
    } catch (const std::exception& e) {
      unread += std::string(", nor a copy of it under a new header: ") + e.what();
    }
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
      reason, aside.string(), kept.size(),
      !kept.empty()    ? (headerLost ? " (its header could not be read: they were read under a new one)" : "")
      : unread.empty() ? ""
                       : " (nothing could be read: " + unread + ")"));
  return fresh;
}

}  // namespace kestrow
