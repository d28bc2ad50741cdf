/*
 * Makes and resolves file bookmarks that are small JSON texts: a version, the canonical path, and
 * the device, inode and nanosecond modification time from stat. Resolving parses the text under
 * tight size limits and checks the version and that the path is absolute. It then compares lstat
 * of the path with the recorded identity, checks readability with access, and records the path in
 * the process-wide manager's set. Every failure writes one line through failureLine and yields no
 * result.
 */
#include "file_bookmark.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/model/bounded_json.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

// The lines go to standard output as they always did, and to the log once it is set up.
void failureLine(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
  Logger::named("Bookmarks").warning(line);
}

std::string fileUrl(const std::string& path) {
  return "file://" + path;
}

struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const Identity&) const = default;
};

Identity identityOf(const struct stat& st) {
  // Nanoseconds since the epoch: tv_sec 2 and tv_nsec 500 give 2000000500.
  return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino),
          std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

constexpr int bookmarkVersion = 1;

}  // namespace

std::optional<BookmarkData> createBookmarkForFile(const std::string& path, std::string* whyNot) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec).lexically_normal();
  // When absolute already failed, its error stays in ec; canonical also fails for a path that does
  // not exist, and it resolves symlinks so the bookmark names the file itself.
  const auto canonical = ec ? absolute : std::filesystem::canonical(absolute, ec);
  struct stat st {};
  std::string error;
  if (ec) {
    error = ec.message();
  } else if (::stat(canonical.c_str(), &st) != 0) {
    error = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    error = "not a regular file or folder";
  }
  if (!error.empty()) {
    // The line shows the absolute path as requested, not its canonical form.
    failureLine("Failed to create security-scoped bookmark for " + fileUrl(absolute.string()) + ": " + error);
    if (whyNot) *whyNot = std::move(error);
    return std::nullopt;
  }
  const auto id = identityOf(st);
  // ordered_json keeps the keys in this order in the text.
  const auto text = nlohmann::ordered_json{
      {"version", bookmarkVersion},
      {"path", canonical.string()},
      {"device", id.device},
      {"inode", id.inode},
      {"modified",
       id.modifiedNs}}.dump();
  return BookmarkData(text.begin(), text.end());
}

SecurityScopedResourceManager& SecurityScopedResourceManager::shared() {
  static auto* manager = new SecurityScopedResourceManager();  // lives as long as the process
  return *manager;
}

std::optional<std::string> SecurityScopedResourceManager::startAccessing(const BookmarkData& bookmark) {
  std::string path;
  std::string error;
  const auto json =
      tryReadBoundedJson(std::string_view(reinterpret_cast<const char*>(bookmark.data()), bookmark.size()),
                         {.maxDepth = 2, .maxElements = 16, .maxObjectKeys = 16});
  Identity bookmarked;
  try {
    if (!json || !json->is_object() || json->value("version", 0) != bookmarkVersion) {
      throw std::runtime_error("not a file bookmark of this program");
    }
    // at and get throw for a missing key or a wrong type; the catch below turns that into the
    // error text.
    path = json->at("path").get<std::string>();
    bookmarked = {json->at("device").get<std::uint64_t>(), json->at("inode").get<std::uint64_t>(),
                  json->at("modified").get<std::int64_t>()};
    if (path.empty() || path.front() != '/') throw std::runtime_error("not a file bookmark of this program");
  } catch (const std::exception& e) {
    error = e.what();
  }
  struct stat st {};
  if (error.empty()) {
    // lstat: a symlink put where the file was is another file, even when it points to the same one.
    if (::lstat(path.c_str(), &st) != 0) {
      error = std::string(std::strerror(errno)) + ": " + path;
    } else if (auto now = identityOf(st);
               S_ISDIR(st.st_mode) ? (now.device != bookmarked.device || now.inode != bookmarked.inode)
                                   : now != bookmarked) {
      // A folder's time changes with every file added to it; it stays the same folder.
      error = "the file at " + path + " is no longer the bookmarked one";
    }
  }
  if (!error.empty()) {
    failureLine("Failed to resolve security-scoped bookmark: " + error);
    return std::nullopt;
  }
  // A folder needs search permission as well as read permission to be listed and entered.
  const int mode = S_ISDIR(st.st_mode) ? (R_OK | X_OK) : R_OK;
  if (::access(path.c_str(), mode) != 0) {
    failureLine("Failed to start accessing security-scoped resource: " + fileUrl(path));
    return std::nullopt;
  }
  // A path handed out twice is stored once.
  _openResources.insert(path);
  return path;
}

}  // namespace kestrow
