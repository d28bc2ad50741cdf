/*
 * Keeps each picker option's name, label key, two icon paths and optional analytics click in one
 * table indexed by the enumerator's value, and gives the option list for each platform.
 */
#include "core/features/picking/file_picker_option.h"

#include <array>

namespace kestrow {
namespace {

// A click of nullopt means no analytics click is recorded for that option.
struct OptionInfo {
  std::string_view name;
  std::string_view label;
  std::string_view icon;
  std::string_view iconMsg;
  std::optional<std::string_view> click;
};

// In the order of the enumeration.
constexpr std::array<OptionInfo, 8> kOptions{{
    {"file", "sendTab.picker.file", "assets/img/send_type_file.png", "assets/img/send_type_file1.png",
     "文件"},
    {"folder", "sendTab.picker.folder", "assets/img/send_type_folder.png", "assets/img/send_type_folder1.png",
     "文件夹"},
    {"photo", "assetPicker.sTypeImageLabel", "assets/img/file_type_photo.png",
     "assets/img/send_type_photo1.png", "图片"},
    {"video", "assetPicker.sTypeVideoLabel", "assets/img/file_type_video.png",
     "assets/img/send_type_video1.png", "视频"},
    {"text", "sendTab.picker.text", "assets/img/send_type_text.png", "assets/img/send_type_text.png",
     std::nullopt},
    {"app", "sendTab.picker.app", "assets/img/seng_type_app.png", "assets/img/send_type_app1.png", "应用"},
    {"clipboard", "sendTab.picker.clipboard", "assets/img/send_type_clipboard.png",
     "assets/img/send_type_clipboard.png", std::nullopt},
    {"record", "added.history", "assets/img/send_type_record.png", "assets/img/send_type_record1.png",
     "历史记录"},
}};

// The index is the enumerator's underlying value, so the table must stay in enumeration order
// (record, value 7, is the last entry); at() throws std::out_of_range for a value cast from
// outside 0..7.
const OptionInfo& info(FilePickerOption option) {
  return kOptions.at(static_cast<std::size_t>(option));
}

}  // namespace

std::string toString(FilePickerOption option) {
  // For example folder gives "FilePickerOption.folder".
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

// iOS and Android lead with photo and video; only Android offers app.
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
  // Desktop, and any value the switch does not list, gets file, folder and record.
  return {O::file, O::folder, O::record};
}

}  // namespace kestrow
