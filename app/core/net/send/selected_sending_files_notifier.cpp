#include "core/net/send/selected_sending_files_notifier.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "core/net/files/cross_file_converters.h"
#include "core/net/files/file_path_string_ext.h"
#include "core/runtime/logger.h"
#include "core/util/uuid.h"

namespace kestrow {

namespace fs = std::filesystem;

namespace {

const Logger& log() {
  return Logger::named("SelectedSendingFiles");
}

std::optional<DateTime> utcTime(fs::file_time_type time) {
  const auto system = std::chrono::file_clock::to_sys(time);
  return DateTime::fromTimePoint(std::chrono::time_point_cast<std::chrono::system_clock::duration>(system),
                                 true);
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
  // One look-up per new item, not a walk of the whole selection: a folder of thousands of files is
  // added in one pass.
  std::unordered_set<std::string_view> known;
  known.reserve(selection.size());
  for (const auto& existing : selection) known.insert(existing.path ? std::string_view(*existing.path) : "");
  Selection added;
  added.reserve(items.size() + selection.size());
  for (auto item = items.rbegin(); item != items.rend(); ++item) {
    if (!known.count(item->path ? std::string_view(*item->path) : "")) added.push_back(*item);
  }
  added.insert(added.end(), selection.begin(), selection.end());
  return added;
}

void SelectedSendingFilesNotifier::dispatch(const AddDirectoryAction& action) {
  log().info("Reading files in " + action.path);
  const fs::path folder(action.path);
  const std::string folderName =
      folder.filename().empty() ? folder.parent_path().filename().string() : folder.filename().string();
  std::vector<CrossFile> found;
  // Links are passed over: a link out of the folder would send files the user never chose.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    const std::string baseName = entry.path().filename().string();
    if (baseName == ".DS_Store") continue;
    std::string relative = folderName + "/" + fs::relative(entry.path(), folder).generic_string();
    std::replace(relative.begin(), relative.end(), '\\', '/');
    log().info("Add file " + relative);
    const std::string name = relative.substr(relative.rfind('/') + 1);
    log().info("fileName-" + name);
    if (name.starts_with(".~")) continue;

    CrossFile item;
    item.name = name;
    item.fileType = _hooks.guessFileType ? _hooks.guessFileType(relative) : FileType::other;
    item.size = static_cast<std::int64_t>(entry.file_size());
    item.path = entry.path().string();
    item.lastModified = utcTime(entry.last_write_time());
    // The standard library has no access time; take it from the system.
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) == 0) {
      item.lastAccessed = DateTime::fromMillisecondsSinceEpoch(
          static_cast<std::int64_t>(info.st_atim.tv_sec) * 1000 + info.st_atim.tv_nsec / 1'000'000, true);
    }
    found.push_back(std::move(item));
  }
  setState(prependNew(*state(), found));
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

boost::asio::awaitable<std::pair<SelectedSendingFilesNotifier::Selection, bool>>
SelectedSendingFilesNotifier::dispatch(LoadSelectionFromArgsAction action) {
  bool added = false;
  for (const auto& arg : action.args) {
    if (arg.starts_with("-")) continue;
    std::error_code error;
    const auto status = fs::status(arg, error);
    if (error && error != std::errc::no_such_file_or_directory) {
      throw fs::filesystem_error("Cannot read", fs::path(arg), error);
    }
    if (fs::is_regular_file(status)) {
      AddFilesAction<std::string> addFile;
      addFile.sources.push_back(arg);
      addFile.converter = _hooks.convertFile;
      co_await dispatch(std::move(addFile));
      added = true;
    } else if (fs::is_directory(status)) {
      dispatch(AddDirectoryAction{arg});
      added = true;
    }
  }
  co_return std::make_pair(*state(), added);
}

}  // namespace kestrow
