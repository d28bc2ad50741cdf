#include "core/net/send/selected_sending_files_notifier.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "core/net/files/cross_file_converters.h"
#include "core/net/files/file_path_string_ext.h"
#include "core/runtime/logger.h"
#include "core/util/uuid.h"

namespace kestrow {

namespace fs = std::filesystem;

namespace {

const Logger& selectedSendingFilesNotifierLog() {
  return Logger::named("SelectedSendingFiles");
}

}  // namespace

SelectedSendingFilesNotifier::Hooks SelectedSendingFilesNotifier::standardHooks(
    std::function<void()> clearCache) {
  return Hooks{[](std::string_view name) { return FilePathStringExt::guessFileType(name); },
               [](const std::string& path) { return CrossFileConverters::convertFile(path); },
               std::move(clearCache)};
}

SelectedSendingFilesNotifier::SelectedSendingFilesNotifier(Hooks hooks) : _hooks(std::move(hooks)) {}

bool SelectedSendingFilesNotifier::isSameFile(const CrossFile& a, const CrossFile& b) {
  return a.path.value_or("") == b.path.value_or("");
}

SelectedSendingFilesNotifier::Selection SelectedSendingFilesNotifier::prependNew(
    const Selection& selection, const std::vector<CrossFile>& items) {
  // Linear in both sizes: a folder of 10,000 files joins a large selection without quadratic work.
  std::unordered_set<std::string_view> known;
  known.reserve(selection.size());
  for (const auto& existing : selection) known.insert(existing.path ? std::string_view(*existing.path) : "");
  Selection added;
  added.reserve(items.size() + selection.size());
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!known.contains(it->path ? std::string_view(*it->path) : "")) added.push_back(*it);
  }
  added.insert(added.end(), selection.begin(), selection.end());
  return added;
}

std::vector<CrossFile> SelectedSendingFilesNotifier::listFolder(const std::string& path) const {
  selectedSendingFilesNotifierLog().info("Reading files in " + path);
  const fs::path folder(path);
  const std::string folderName =
      folder.filename().empty() ? folder.parent_path().filename().string() : folder.filename().string();
  std::vector<CrossFile> found;
  // Links are passed over: a link out of the folder would send files the user never chose.
  // A sub-folder that cannot be opened is passed over; the rest of the folder is still read.
  for (const auto& entry :
       fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied)) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    const std::string baseName = entry.path().filename().string();
    if (baseName == ".DS_Store") continue;
    // Lexical: the entry lies under the folder, and a folder of thousands of files would otherwise
    // cost a walk of the path's parents per file.
    std::string relative = folderName + "/" + entry.path().lexically_relative(folder).generic_string();
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // Per file only in a verbose run: two lines per file made reading a folder of 10,000 files
    // spend most of its time writing the log.
    selectedSendingFilesNotifierLog().fine("Add file " + relative);
    const std::string name = relative.substr(relative.rfind('/') + 1);
    selectedSendingFilesNotifierLog().fine("fileName-" + name);
    if (name.starts_with(".~")) continue;

    // One stat for the size and both times (the standard library has no access time).
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) != 0) continue;
    CrossFile item;
    item.name = name;
    item.fileType = _hooks.guessFileType ? _hooks.guessFileType(relative) : FileType::other;
    item.size = static_cast<std::int64_t>(info.st_size);
    item.path = entry.path().string();
    item.lastModified = DateTime::fromMillisecondsSinceEpoch(
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000, true);
    item.lastAccessed = DateTime::fromMillisecondsSinceEpoch(
        static_cast<std::int64_t>(info.st_atim.tv_sec) * 1000 + info.st_atim.tv_nsec / 1'000'000, true);
    found.push_back(std::move(item));
  }
  return found;
}

void SelectedSendingFilesNotifier::dispatch(const AddDirectoryAction& action) {
  setState(prependNew(*state(), listFolder(action.path)));
}

void SelectedSendingFilesNotifier::dispatch(const AddMessageAction& action) {
  CrossFile item;
  item.name = Uuid::v4() + ".txt";
  item.fileType = FileType::text;
  item.size = static_cast<std::int64_t>(action.text.size());
  item.bytes = SharedBytes::fromText(action.text);
  Selection next = *state();
  const std::size_t at = std::min(action.index.value_or(next.size()), next.size());
  next.insert(next.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  setState(std::move(next));
}

void SelectedSendingFilesNotifier::dispatch(const UpdateMessageAction& action) {
  dispatch(RemoveSelectedFileAction{action.index, std::nullopt});
  dispatch(AddMessageAction{action.text, action.index});
}

void SelectedSendingFilesNotifier::dispatch(const AddBinaryAction& action) {
  CrossFile item;
  item.name = action.name;
  item.fileType = FileType::image;
  item.size = static_cast<std::int64_t>(action.bytes.size());
  item.thumbnail = action.bytes;
  item.bytes = action.bytes;
  Selection next = *state();
  next.push_back(std::move(item));
  setState(std::move(next));
}

void SelectedSendingFilesNotifier::dispatch(const RemoveSelectedFileAction& action) {
  Selection next = *state();
  if (action.path) {
    std::erase_if(next, [&](const CrossFile& item) { return item.path == action.path; });
  } else if (action.index) {
    if (*action.index >= next.size()) return;
    next.erase(next.begin() + static_cast<std::ptrdiff_t>(*action.index));
  } else {
    return;
  }
  setState(std::move(next));
  if (state()->empty() && _hooks.clearCache) _hooks.clearCache();
}

void SelectedSendingFilesNotifier::dispatch(const ClearSelectionAction&) {
  setState(Selection{});
  if (_hooks.clearCache) _hooks.clearCache();
}

void SelectedSendingFilesNotifier::addOnce(std::vector<CrossFile> items) {
  // Named twice (a file and its folder): added once, at its first place, as one name at a time would.
  std::unordered_set<std::string> seen;
  std::erase_if(items, [&](const CrossFile& item) { return !seen.insert(item.path.value_or("")).second; });
  setState(prependNew(*state(), items));
}

boost::asio::awaitable<std::pair<SelectedSendingFilesNotifier::Selection, bool>>
SelectedSendingFilesNotifier::dispatch(LoadSelectionFromArgsAction action) {
  // Everything named is gathered first and published once: a drop of 10,000 files is one change of
  // the selection, not 10,000 copies of a growing list.
  std::vector<CrossFile> items;
  bool added = false;
  // A name that cannot be read (a loop of links, no permission) is passed over and named in the log;
  // every other one still joins the selection.
  std::vector<std::string> unreadable;
  for (const auto& arg : action.args) {
    if (arg.starts_with("-")) continue;
    std::string failure;
    try {
      std::error_code error;
      const auto status = fs::status(arg, error);
      if (error && error != std::errc::no_such_file_or_directory) {
        failure = error.message();
      } else if (fs::is_regular_file(status)) {
        auto convert = _hooks.convertFile(arg);
        items.push_back(co_await std::move(convert));
        added = true;
      } else if (fs::is_directory(status)) {
        auto found = listFolder(arg);
        items.insert(items.end(), std::make_move_iterator(found.begin()),
                     std::make_move_iterator(found.end()));
        added = true;
      }
    } catch (const fs::filesystem_error& e) {
      failure = e.code().message();
    } catch (const std::exception& e) {
      failure = e.what();
    }
    if (!failure.empty()) unreadable.push_back(arg + " (" + failure + ")");
  }
  if (!unreadable.empty()) {
    std::string names;
    for (const auto& name : unreadable) names += (names.empty() ? "" : "; ") + name;
    selectedSendingFilesNotifierLog().warning("Could not add " + std::to_string(unreadable.size()) + " of " +
                                              std::to_string(action.args.size()) + " paths: " + names);
  }
  if (added) addOnce(std::move(items));
  co_return std::make_pair(*state(), added);
}

}  // namespace kestrow
