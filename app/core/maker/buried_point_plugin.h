#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/maker/config_info.h"
#include "core/model/bounded_json.h"

namespace kestrow {

// The native identity channel of the analytics client ("buried_point_plugin"). The host program has no
// native side for it, so without a channel every call yields its fallback.
class BuriedPointPlugin {
 public:
  static constexpr const char* channelName = "buried_point_plugin";
  // Calls one method without arguments; none (or a throw) when it has no answer.
  using Channel = std::function<std::optional<Json>(const std::string& method)>;

  explicit BuriedPointPlugin(Channel channel = {}) : _channel(std::move(channel)) {}

  std::string getDeviceId() const { return text("getDeviceId"); }
  std::string getChannelName() const { return text("getChannelName"); }
  std::int64_t getChannelId() const { return integer("getChannelId"); }
  std::int64_t getVersionCode() const { return integer("getVersionCode"); }
  std::string getVersionName() const { return text("getVersionName"); }
  std::string getPackageName() const { return text("getPackageName"); }
  std::string getAppName() const { return text("getAppName"); }

  // The seven values, with the platform "暂未适配".
  ConfigInfo identity() const;

 private:
  // Any failure of the call, or an answer of the wrong type or none, gives the fallback.
  std::optional<Json> call(const std::string& method) const;
  std::string text(const std::string& method) const;
  std::int64_t integer(const std::string& method) const;

  Channel _channel;
};

}  // namespace kestrow
