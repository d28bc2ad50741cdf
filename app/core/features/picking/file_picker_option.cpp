#include "core/features/picking/file_picker_option.h"

#include <array>

namespace kestrow {
namespace {

struct OptionInfo {
  std::string_view name;
  std::string_view label;
  std::string_view icon;
  std::string_view iconMsg;
  std::optional<std::string_view> click;
};

// In the order of the enumeration. The message tab shows the same pictures as the send tab.
constexpr std::array<OptionInfo, 8> kOptions{{
    {"file", "sendTab.picker.file", "img/send_type_file.svg", "img/send_type_file.svg", "文件"},
    {"folder", "sendTab.picker.folder", "img/send_type_folder.svg", "img/send_type_folder.svg", "文件夹"},
    {"photo", "assetPicker.sTypeImageLabel", "img/file_type_photo.svg", "img/file_type_photo.svg", "图片"},
    {"video", "assetPicker.sTypeVideoLabel", "img/file_type_video.svg", "img/file_type_video.svg", "视频"},
    {"text", "sendTab.picker.text", "img/send_type_text.svg", "img/send_type_text.svg", std::nullopt},
    {"app", "sendTab.picker.app", "img/send_type_app.svg", "img/send_type_app.svg", "应用"},
    {"clipboard", "sendTab.picker.clipboard", "img/send_type_clipboard.svg", "img/send_type_clipboard.svg",
     std::nullopt},
    {"record", "added.history", "img/send_type_record.svg", "img/send_type_record.svg", "历史记录"},
}};

const OptionInfo& info(FilePickerOption option) {
  return kOptions.at(static_cast<std::size_t>(option));
}

}  // namespace

std::string toString(FilePickerOption option) {
  return "FilePickerOption." + std::string(info(option).name);
}

std::string_view label(FilePickerOption option) {
  return info(option).label;
}

std::string_view icon(FilePickerOption option) {
  return info(option).icon;
}

std::string_view iconMsg(FilePickerOption option) {
  return info(option).iconMsg;
}

std::optional<std::string_view> clickName(FilePickerOption option) {
  return info(option).click;
}

std::vector<FilePickerOption> getOptionsForPlatform(PickerPlatform platform) {
  using O = FilePickerOption;
  switch (platform) {
    case PickerPlatform::iOS:
      return {O::photo, O::video, O::file, O::record};
    case PickerPlatform::android:
      return {O::photo, O::video, O::file, O::app, O::folder, O::record};
    case PickerPlatform::desktop:
      break;
  }
  return {O::file, O::folder, O::record};
}

}  // namespace kestrow
