/*
 * Exposes the picking feature to the views: it lists this platform's picker options with their
 * label keys and icon URLs, and posts picks and pastes to the PickingFeature on the core loop.
 */
#include "pages/picking/desktop/file_picker_bridge.h"

#include "core/composition/picking_feature.h"
#include "core/runtime/core_loop.h"
#include "widgets/widgets_helper.h"

namespace kestrow {

QVariantList FilePickerBridge::options() const {
  QVariantList out;
  for (auto option : getOptionsForPlatform()) {
    out << QVariantMap{
        {"option", static_cast<int>(option)},
        {"label", QString::fromUtf8(label(option).data(), static_cast<qsizetype>(label(option).size()))},
        {"icon", WidgetsHelper::asset(
                     QString::fromUtf8(icon(option).data(), static_cast<qsizetype>(icon(option).size())))}};
  }
  return out;
}

void FilePickerBridge::pick(int option) {
  // Numbers from the view below 0 or above record are dropped before the cast to FilePickerOption.
  if (option < 0 || option > static_cast<int>(FilePickerOption::record)) return;
  // The feature is captured by reference, so it must outlive every posted call.
  _loop.post([&picking = _picking, option] { picking.pick(static_cast<FilePickerOption>(option)); });
}

void FilePickerBridge::paste() {
  _loop.post([&picking = _picking] { picking.paste(); });
}

}  // namespace kestrow
