#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/model/bounded_json.h"

namespace kestrow {

// This installation as the maker's services see it. Producers build a fresh value for every request,
// so the user fields follow the logged-in user at the time of the request.
struct ConfigInfo {
  std::int64_t productId = 0;
  std::string appName;
  std::string packageName;
  std::string versionName;
  std::int64_t versionCode = 0;
  std::int64_t channelId = 0;
  std::string channelName;
  std::string deviceId;
  std::string platform;
  // The logged-in user's code, "" when nobody is logged in. It identifies the user towards the
  // account calls only; no request body and no analytics batch carries it.
  std::string userCode;
  // Extra device numbers sent as they are (a JSON object).
  Json deviceNumber = Json::object();
  // Seconds between analytics uploads; 0 leaves the client's own period.
  std::int64_t uploadInterval = 0;

  // The producer used before the application sets its own: every text empty, every number 0, the
  // platform "暂未适配", no product: a request built from it alone is refused by the service.
  static ConfigInfo defaultConfigInfo();
};

using ConfigInfoProducer = std::function<ConfigInfo()>;

// The one producer of ConfigInfo that both of the maker's transports read: the application's once it
// is set, the default one before.
class ConfigInfoSource {
 public:
  ConfigInfo current() const;
  void setProducer(ConfigInfoProducer producer) { _producer = std::move(producer); }
  bool hasProducer() const { return static_cast<bool>(_producer); }
  // Identity values read from the platform: they stand in for the producer while none is set, and
  // fill the producer's empty texts and zero numbers after.
  void setPlatformValues(ConfigInfo values) { _platform = std::move(values); }

 private:
  ConfigInfoProducer _producer;
  std::optional<ConfigInfo> _platform;
};

}  // namespace kestrow
