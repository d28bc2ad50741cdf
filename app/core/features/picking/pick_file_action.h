#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/features/picking/file_picker_option.h"
#include "core/features/picking/picking_ports.h"
#include "core/i18n/locale_settings.h"
#include "core/maker/analytics_recorder.h"
#include "core/net/send/selected_sending_files_notifier.h"
#include "core/runtime/clock.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// Pick from one source and add what was chosen to the send selection.
struct PickFileAction {
  FilePickerOption option;
};

// "PickAction(option: FilePickerOption.file)".
std::string toString(const PickFileAction& action);

// The number in decimal, at least two digits ("07", "12", "123").
std::string twoDigitString(int value);

// The name of a pasted image: "clipboard_2025-04-03_09-05.jpeg", from the local time of the paste and
// the type the bytes begin with.
std::string clipboardImageName(std::span<const std::uint8_t> bytes, const std::tm& localTime);

struct FilePickerDeps {
  boost::asio::any_io_executor executor;  // the core loop
  UiPort& ui;
  SelectedSendingFilesNotifier& selection;
  FileDialogService& fileDialogs;
  ClipboardReader& clipboard;
  AnalyticsRecorder& analytics;
  LocaleSettings& locales;
  const Clock& clock;
};

// The one place where a chosen source becomes additions to the send selection: the send tab's option
// tiles, the selection panel's add button, the add-file dialog and the paste shortcut all go through
// dispatch(). Lives on the core loop.
//
// A file that can no longer be read is never added (nor any other file of the same pick): the pick
// shows NoSupportDialog instead. Cancelling a dialog adds nothing and shows nothing.
class FilePicker {
 public:
  explicit FilePicker(FilePickerDeps deps) : _deps(std::move(deps)) {}

  // Completes when the pick is finished: the dialog answered and what it gave added. The record and
  // app options complete once their page is pushed; those pages add to the selection themselves.
  // Failures of the text dialog and the clipboard propagate; the selection is then unchanged.
  boost::asio::awaitable<void> dispatch(PickFileAction action);

  // The same without awaiting it (from the GUI thread's posts); a failure is logged. `done` runs on
  // the core loop when the pick is over, failed or not.
  void start(PickFileAction action, std::function<void()> done = {});

 private:
  boost::asio::awaitable<void> pickFiles(FileDialogService::Filter filter);
  boost::asio::awaitable<void> pickFolder();
  boost::asio::awaitable<void> pickText();
  boost::asio::awaitable<void> pickClipboard();
  // Adds local files and folders; the error when one of them could not be read, and then no file
  // is added.
  boost::asio::awaitable<std::optional<std::string>> addFiles(std::vector<std::string> paths);
  boost::asio::awaitable<void> showNoSupport();

  FilePickerDeps _deps;
};

}  // namespace kestrow
