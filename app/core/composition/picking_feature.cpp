/*
 * Wires the file picker to the shared executor, UI, send selection, analytics, locales and clock.
 * The picker's file dialogs and clipboard both go through the internal DesktopPorts object, which
 * forwards to the desktop's services once attachDesktop has run. Until then it answers by itself.
 */
#include "core/composition/picking_feature.h"

namespace kestrow {

// Relies on member order: _deps and _desktop are built before _picker, which reads the moved-in
// _deps and keeps _desktop as both its file dialogs and its clipboard.
PickingFeature::PickingFeature(PickingFeatureDeps deps)
    : _deps(std::move(deps)),
      _picker(FilePickerDeps{.executor = _deps.executor,
                             .ui = _deps.ui,
                             .selection = _deps.selection,
                             .fileDialogs = _desktop,
                             .clipboard = _desktop,
                             .analytics = _deps.analytics,
                             .locales = _deps.locales,
                             .clock = _deps.clock}),
      _assetTexts(_deps.locales) {}

// Only DesktopPorts is redirected; the picker keeps pointing at _desktop, so later picks use these
// services. A second call replaces them.
void PickingFeature::attachDesktop(FileDialogService& fileDialogs, ClipboardReader& clipboard) {
  _desktop.fileDialogs = &fileDialogs;
  _desktop.clipboard = &clipboard;
}

void PickingFeature::paste() {
  // The callback captures the tabs holder by reference, so the deps must outlive the pick.
  _picker.start(PickFileAction{FilePickerOption::clipboard},
                [&tabs = _deps.tabs] { tabs.showTab(HomeTab::send); });
}

std::shared_ptr<AppPickerVm> PickingFeature::createAppPicker() {
  return std::make_shared<AppPickerVm>(_deps.executor, _apps, _deps.selection, _deps.ui);
}

void PickingFeature::DesktopPorts::openFiles(Filter filter, std::function<void(FileDialogAnswer)> done) {
  // Without attached dialogs, done is still called at once, with no files and an UNAVAILABLE
  // error.
  if (fileDialogs) return fileDialogs->openFiles(filter, std::move(done));
  done(FileDialogAnswer{{}, PickerError{"UNAVAILABLE", "No file dialogs in this run"}});
}

void PickingFeature::DesktopPorts::pickDirectory(std::function<void(FileDialogAnswer)> done) {
  if (fileDialogs) return fileDialogs->pickDirectory(std::move(done));
  done(FileDialogAnswer{{}, PickerError{"UNAVAILABLE", "No file dialogs in this run"}});
}

void PickingFeature::DesktopPorts::read(std::function<void(ClipboardContent)> done) {
  if (clipboard) return clipboard->read(std::move(done));
  // Without an attached clipboard, done gets default, empty content.
  done(ClipboardContent{});
}

}  // namespace kestrow
