/*
 * Builds the ConfigInfo for one request. With a producer, its value is used, with the platform
 * values filling its gaps. Without one, the platform values or the default are used.
 */
#include "core/maker/config_info.h"

namespace kestrow {

ConfigInfo ConfigInfo::defaultConfigInfo() {
  ConfigInfo info;
  info.platform = "暂未适配";
  return info;
}

ConfigInfo ConfigInfoSource::current() const {
  if (!_producer) return _platform.value_or(ConfigInfo::defaultConfigInfo());
  ConfigInfo info = _producer();
  if (!_platform) return info;
  auto fill = [](auto& field, const auto& value) {
    // A field counts as empty when it equals its default-constructed value: "" for texts, 0 for
    // numbers. productId, userCode, deviceNumber and uploadInterval are never filled.
    if (field == std::decay_t<decltype(field)>{}) field = value;
  };
  fill(info.appName, _platform->appName);
  fill(info.packageName, _platform->packageName);
  fill(info.versionName, _platform->versionName);
  fill(info.channelName, _platform->channelName);
  fill(info.deviceId, _platform->deviceId);
  fill(info.platform, _platform->platform);
  fill(info.versionCode, _platform->versionCode);
  fill(info.channelId, _platform->channelId);
  return info;
}

}  // namespace kestrow
