#pragma once

#include <string>
#include <string_view>

#include "core/model/device_type.h"
#include "core/model/file_type.h"

namespace kestrow {

// The image assets that stand for file types, device types and the localised help pictures. Paths
// are relative to the application's asset root ("assets/img/...").
const char* fileTypeIcon(FileType type);
const char* deviceTypeIcon(DeviceType type);

// "assets/img/<language code>/<picture>": the help pictures exist per language.
class LocalizedAssets {
 public:
  explicit LocalizedAssets(std::string languageCode) : _languageCode(std::move(languageCode)) {}

  std::string helpReceiveScanCodePc() const { return path("help_receive_scan_code_pc.png"); }
  std::string helpReceivePasswordCodePc() const { return path("help_receive_password_code_pc.png"); }
  std::string helpSendPasswordCodePc() const { return path("help_send_password_code_pc.png"); }
  std::string helpSendQrCode() const { return path("help_send_qr_code.png"); }
  std::string splashBgPc() const { return path("splash_bg_pc.png"); }

 private:
  std::string path(std::string_view picture) const {
    return "assets/img/" + _languageCode + "/" + std::string(picture);
  }
  std::string _languageCode;
};

}  // namespace kestrow
