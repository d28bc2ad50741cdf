#pragma once

#include <filesystem>
#include <string>

#include "core/model/device_info_result.h"

namespace kestrow {

// The system's temporary directory: received files wait there until they are complete.
inline std::filesystem::path getCacheDirectory() {
  return std::filesystem::temp_directory_path();
}

// The own device as this build describes it before the settings' overrides.
inline DeviceInfoResult getDeviceInfo() {
  return {DeviceType::desktop, std::string("Linux")};
}

}  // namespace kestrow
