/*
 * Carries out one pick from the send tab. dispatch records the option's analytics click, then
 * opens the native file or folder dialog, the message dialog or the clipboard, or pushes the app
 * or record page. Callback-style ports are awaited through awaitAnswer, and what they answer
 * reaches the send selection as files, folders, a message or clipboard bytes. Except for a cancel,
 * a failure is logged and the no-support dialog is shown; start runs dispatch detached, logs any
 * exception and then calls done.
 */
#include "core/features/picking/pick_file_action.h"

#include <fcntl.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/features/picking/await_answer.h"
#include "core/features/picking/message_input.h"
#include "core/features/picking/picking_routes.h"
#include "core/net/files/cross_file_converters.h"
#include "core/runtime/await.h"
#include "core/runtime/await_ui.h"
#include "core/runtime/logger.h"
#include "core/util/image_type.h"

namespace kestrow {
namespace fs = std::filesystem;

namespace {

const Logger& pickFileActionLog() {
  return Logger::named("FilePickerHelper");
}

// Error code of a dialog answer the user closed; it ends the pick quietly instead of counting as a
// failure.
constexpr const char* kCanceled = "CANCELED";
// The page name passed with every analytics click.
constexpr const char* kSendTabPage = "发送_tab";

// A picked file as the selection takes it; one that can no longer be opened for reading throws, so that
// a send never offers a file it cannot read.
boost::asio::awaitable<CrossFile> convertReadableFile(const PickedFile& picked) {
  // The file is opened and closed at once only to prove it is readable at pick time; O_CLOEXEC
  // keeps the descriptor from leaking into child processes. Failure throws a filesystem_error
  // carrying errno.
  const int fd = ::open(picked.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw fs::filesystem_error("The file cannot be read", picked.path,
                               std::error_code(errno, std::generic_category()));
  }
  ::close(fd);
  co_return CrossFileConverters::pickedToCrossFile(picked);
}

// The name is the last path component; lastModified is set only when the write time can be read,
// converted from the file clock to the system clock.
PickedFile pickedFromPath(const std::string& path) {
  PickedFile picked{path, fs::path(path).filename().string(), std::nullopt};
  std::error_code error;
  const auto written = fs::last_write_time(path, error);
  if (!error) {
    const auto system = std::chrono::file_clock::to_sys(written);
    picked.lastModified = DateTime::fromTimePoint(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(system), true);
  }
  return picked;
}

}  // namespace

std::string toString(const PickFileAction& action) {
  return "PickAction(option: " + toString(action.option) + ")";
}

// One digit gets a leading zero (7 gives "07"); longer results are returned as they are.
std::string twoDigitString(int value) {
  std::string digits = std::to_string(value);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return digits;
}

// tm_year counts from 1900 and tm_mon from 0, hence the offsets (tm_mon 0 gives "01"); the
// extension is whatever determineImageType reports for the bytes.
std::string clipboardImageName(std::span<const std::uint8_t> bytes, const std::tm& localTime) {
  return "clipboard_" + std::to_string(localTime.tm_year + 1900) + "-" +
         twoDigitString(localTime.tm_mon + 1) + "-" + twoDigitString(localTime.tm_mday) + "_" +
         twoDigitString(localTime.tm_hour) + "-" + twoDigitString(localTime.tm_min) + "." +
         determineImageType(bytes);
}

boost::asio::awaitable<void> FilePicker::dispatch(PickFileAction action) {
  using O = FilePickerOption;
  // This build needs no permission for any source.
  if (auto click = clickName(action.option)) _deps.analytics.click(kSendTabPage, std::string(*click));
  switch (action.option) {
    case O::file:
      KESTROW_AWAIT(pickFiles(FileDialogService::Filter::any));
      break;
    case O::photo:
      KESTROW_AWAIT(pickFiles(FileDialogService::Filter::images));
      break;
    case O::video:
      KESTROW_AWAIT(pickFiles(FileDialogService::Filter::videos));
      break;
    case O::folder:
      KESTROW_AWAIT(pickFolder());
      break;
    case O::text:
      KESTROW_AWAIT(pickText());
      break;
    case O::clipboard:
      KESTROW_AWAIT(pickClipboard());
      break;
    case O::app:
      // app and record only push a page; the choice is made there, and dispatch returns at once.
      _deps.ui.pushPage(pickingRoutes::apkPickerPage);
      break;
    case O::record:
      _deps.ui.pushPage(pickingRoutes::selectRecordPage);
      break;
  }
}

void FilePicker::start(PickFileAction action, std::function<void()> done) {
  // The handler keeps a copy of the action for the log line, and calls done after both success and
  // failure.
  boost::asio::co_spawn(_deps.executor, dispatch(action),
                        [action, done = std::move(done)](std::exception_ptr error) {
                          if (error) {
                            try {
                              std::rethrow_exception(error);
                            } catch (const std::exception& e) {
                              pickFileActionLog().warning("Picking failed: " + toString(action), e.what());
                            }
                          }
                          if (done) done();
                        });
}

boost::asio::awaitable<void> FilePicker::pickFiles(FileDialogService::Filter filter) {
  auto& dialogs = _deps.fileDialogs;
  // The dialog service is captured by reference and must outlive the wait.
  auto opened = awaitAnswer<FileDialogAnswer>(
      [&dialogs, filter](auto done) { dialogs.openFiles(filter, std::move(done)); });
  const FileDialogAnswer answer = co_await std::move(opened);
  std::optional<std::string> failure;
  if (answer.error) {
    if (answer.error->code == kCanceled) {
      pickFileActionLog().info("User canceled file picker");
      co_return;
    }
    failure = answer.error->message;
  } else if (!answer.paths.empty()) {
    auto added = addFiles(answer.paths);
    failure = co_await std::move(added);
  }
  // The no-support dialog is awaited before the warning is logged.
  if (!failure) co_return;
  KESTROW_AWAIT(showNoSupport());
  pickFileActionLog().warning("Failed to pick files", *failure);
}

boost::asio::awaitable<void> FilePicker::pickFolder() {
  auto& dialogs = _deps.fileDialogs;
  auto opened =
      awaitAnswer<FileDialogAnswer>([&dialogs](auto done) { dialogs.pickDirectory(std::move(done)); });
  const FileDialogAnswer answer = co_await std::move(opened);
  std::optional<std::string> failure;
  if (answer.error) {
    // Every dialog error is logged here, a cancel included, before its code is checked.
    pickFileActionLog().warning("Failed to pick directory1", answer.error->message);
    if (answer.error->code == kCanceled) {
      pickFileActionLog().info("User canceled file picker");
      co_return;
    }
    failure = answer.error->message;
  } else if (answer.paths.empty()) {
    co_return;
  } else {
    try {
      // Only the first chosen path is added; an exception from the selection becomes the failure
      // text.
      _deps.selection.dispatch(AddDirectoryAction{answer.paths.front()});
    } catch (const std::exception& e) {
      pickFileActionLog().warning("Failed to pick directory1", e.what());
      failure = e.what();
    }
  }
  if (!failure) co_return;
  pickFileActionLog().warning("Failed to pick directory", *failure);
  KESTROW_AWAIT(showNoSupport());
}

boost::asio::awaitable<void> FilePicker::pickText() {
  auto asked = askMessage(_deps.ui, std::nullopt);
  const std::optional<std::string> text = co_await std::move(asked);
  // A cancelled dialog adds nothing, while an empty confirmed text is still added as a message.
  if (text) _deps.selection.dispatch(AddMessageAction{*text, std::nullopt});
}

boost::asio::awaitable<void> FilePicker::pickClipboard() {
  auto& clipboard = _deps.clipboard;
  auto read = awaitAnswer<ClipboardContent>([&clipboard](auto done) { clipboard.read(std::move(done)); });
  const ClipboardContent content = co_await std::move(read);

  // Clipboard contents are tried in order: file paths, then text, then a non-empty image; with
  // none of them, a toast says the clipboard holds nothing.
  if (!content.filePaths.empty()) {
    auto added = addFiles(content.filePaths);
    const std::optional<std::string> failure = co_await std::move(added);
    if (!failure) co_return;
    pickFileActionLog().warning("Failed to paste files", *failure);
    KESTROW_AWAIT(showNoSupport());
    co_return;
  }
  if (content.text) {
    _deps.selection.dispatch(AddMessageAction{*content.text, std::nullopt});
    co_return;
  }
  if (content.image && content.image->size() > 0) {
    // The image name's time comes from the injected clock, turned into local time with
    // localtime_r.
    const std::time_t now = std::chrono::system_clock::to_time_t(_deps.clock.now());
    std::tm local{};
    localtime_r(&now, &local);
    const auto& bytes = *content.image;
    _deps.selection.dispatch(AddBinaryAction{bytes, clipboardImageName(bytes.span(), local)});
    co_return;
  }
  // The toast text is looked up in the translations current at this moment.
  _deps.ui.showToast(std::string(_deps.locales.currentTranslations()->text("general.noItemInClipboard")));
}

boost::asio::awaitable<std::optional<std::string>> FilePicker::addFiles(std::vector<std::string> paths) {
  // Folders (a copied folder on the clipboard) are added with what they hold.
  std::vector<PickedFile> files;
  std::vector<std::string> folders;
  for (const auto& path : paths) {
    std::error_code error;
    // With an error_code, is_directory does not throw; a path whose status cannot be read counts
    // as a file and goes to the file batch.
    if (fs::is_directory(path, error)) {
      folders.push_back(path);
    } else {
      files.push_back(pickedFromPath(path));
    }
  }
  std::optional<std::string> failure;
  // All files go as one action and are awaited before any folder is added; the first exception
  // stops the rest, so folders after a failing file batch are not added.
  try {
    if (!files.empty()) {
      AddFilesAction<PickedFile> action{std::move(files), convertReadableFile};
      auto added = _deps.selection.dispatch(std::move(action));
      co_await std::move(added);
    }
    for (const auto& folder : folders) _deps.selection.dispatch(AddDirectoryAction{folder});
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Nothing returned means every file and folder was handed to the selection; otherwise the text
  // of the exception is returned.
  co_return failure;
}

boost::asio::awaitable<void> FilePicker::showNoSupport() {
  // The dialog's answer is awaited only so the pick ends after the dialog closes.
  auto shown = awaitDialog(_deps.ui, pickingRoutes::noSupportDialog.str());
  co_await std::move(shown);
}

}  // namespace kestrow
