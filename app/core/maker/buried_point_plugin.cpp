/*
 * Reads the host's identity values through an optional channel function and gathers them into a
 * ConfigInfo. A missing channel, a std::exception or a wrongly typed answer becomes "" or 0.
 */
#include "core/maker/buried_point_plugin.h"

namespace kestrow {

std::optional<Json> BuriedPointPlugin::call(const std::string& method) const {
  if (!_channel) return std::nullopt;
  try {
    return _channel(method);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string BuriedPointPlugin::text(const std::string& method) const {
  const auto answer = call(method);
  return answer && answer->is_string() ? answer->get<std::string>() : std::string();
}

std::int64_t BuriedPointPlugin::integer(const std::string& method) const {
  const auto answer = call(method);
  return answer && answer->is_number_integer() ? answer->get<std::int64_t>() : 0;
}

ConfigInfo BuriedPointPlugin::identity() const {
  // Starting from the default keeps productId 0 and the default platform text.
  ConfigInfo info = ConfigInfo::defaultConfigInfo();
  info.appName = getAppName();
  info.packageName = getPackageName();
  info.versionName = getVersionName();
  info.versionCode = getVersionCode();
  info.channelId = getChannelId();
  info.channelName = getChannelName();
  info.deviceId = getDeviceId();
  return info;
}

}  // namespace kestrow
