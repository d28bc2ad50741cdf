#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <memory>

#include "core/features/home/home_tab_switch.h"
#include "core/features/picking/app_picker.h"
#include "core/features/picking/asset_picker_texts.h"
#include "core/features/picking/pick_file_action.h"
#include "core/i18n/locale_settings.h"
#include "core/maker/analytics_recorder.h"
#include "core/net/send/selected_sending_files_notifier.h"
#include "core/runtime/clock.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

struct PickingFeatureDeps {
  boost::asio::any_io_executor executor;  // the core loop
  UiPort& ui;
  HomeTabSwitch& tabs;
  SelectedSendingFilesNotifier& selection;
  AnalyticsRecorder& analytics;
  LocaleSettings& locales;
  const Clock& clock = Clock::system();
};

// Picking content into the send selection. The entry points other screens use:
//   core loop:
//     pick(option) / picker().dispatch(PickFileAction{option})   a source: file, folder, text, clipboard, ...
//     paste()                                          the paste shortcut: clipboard, then the send tab
//     askMessage(ui, text)          (features/picking/message_input.h)  type or edit a text item
//     showFileInfoDialog(ui, entry) (features/picking/file_info.h)      the details of a history entry
//     createAppPicker()                                the app picker page's flow
//   views (context property "filePicker", pages/picking/desktop/file_picker_bridge.h):
//     filePicker.options, filePicker.pick(option), filePicker.paste()
//   routes (features/picking/picking_routes.h): "/ApkPickerPage", "/ImagePreview", "MessageInputDialog",
//     "FileInfoDialog"; picks push "/SelectRecordPage" and show "NoSupportDialog", registered elsewhere.
// The file dialogs and the clipboard are the desktop's; the user interface attaches them once at start.
// Unattached (a headless run), file dialogs fail the pick and the clipboard reads empty.
class PickingFeature {
 public:
  explicit PickingFeature(PickingFeatureDeps deps);
  PickingFeature(const PickingFeature&) = delete;
  PickingFeature& operator=(const PickingFeature&) = delete;

  void attachDesktop(FileDialogService& fileDialogs, ClipboardReader& clipboard);

  FilePicker& picker() { return _picker; }
  // Starts a pick without awaiting it.
  void pick(FilePickerOption option) { _picker.start(PickFileAction{option}); }
  void paste();
  // A new app picker page's flow over the platform's installed applications (none on this build).
  std::shared_ptr<AppPickerVm> createAppPicker();
  const TranslatedAssetPickerTextDelegate& assetPickerTexts() const { return _assetTexts; }

 private:
  // Stands in for the desktop's pickers until they are attached.
  class DesktopPorts final : public FileDialogService, public ClipboardReader {
   public:
    void openFiles(Filter filter, std::function<void(FileDialogAnswer)> done) override;
    void pickDirectory(std::function<void(FileDialogAnswer)> done) override;
    void read(std::function<void(ClipboardContent)> done) override;

    FileDialogService* fileDialogs = nullptr;
    ClipboardReader* clipboard = nullptr;
  };

  PickingFeatureDeps _deps;
  DesktopPorts _desktop;
  NoInstalledApps _apps;
  FilePicker _picker;
  TranslatedAssetPickerTextDelegate _assetTexts;
};

}  // namespace kestrow
