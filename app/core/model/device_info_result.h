#pragma once

#include <optional>
#include <string>

#include "core/model/device_type.h"

namespace kestrow {

// The own device's type and model, with the settings' overrides applied. Not mapped to JSON.
struct DeviceInfoResult {
  DeviceType deviceType = DeviceType::desktop;
  std::optional<std::string> deviceModel;

  bool operator==(const DeviceInfoResult&) const = default;
};

}  // namespace kestrow
