/*
 * Maps a file type or a device type to the path of its icon under the asset root, returned as
 * string literals the caller never frees. Each named file type has its own picture; `other`, and
 * any value the switch does not list, fall through to the generic icon after the switch.
 */
#include "core/shell/asset_images.h"

namespace kestrow {

const char* fileTypeIcon(FileType type) {
  switch (type) {
    case FileType::image:
      return "assets/img/ic_type_pic.png";
    case FileType::video:
      return "assets/img/ic_type_video.png";
    case FileType::pdf:
      return "assets/img/ic_type_pdf.png";
    case FileType::text:
      return "assets/img/ic_type_text.png";
    case FileType::apk:
      return "assets/img/ic_type_application.png";
    case FileType::document:
      return "assets/img/ic_type_document.png";
    case FileType::xls:
      return "assets/img/ic_type_xls.png";
    case FileType::ppt:
      return "assets/img/ic_type_ppt.png";
    case FileType::word:
      return "assets/img/ic_type_word.png";
    case FileType::zip:
      return "assets/img/ic_type_zip.png";
    case FileType::music:
      return "assets/img/ic_type_music.png";
    case FileType::other:
      break;
  }
  return "assets/img/ic_type_other.png";
}

const char* deviceTypeIcon(DeviceType type) {
  // Only `mobile` gets the phone picture; every other device type gets the computer one.
  return type == DeviceType::mobile ? "assets/img/ic_type_phone_big.png" : "assets/img/ic_type_pc_big.png";
}

}  // namespace kestrow
