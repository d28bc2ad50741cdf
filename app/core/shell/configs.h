#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/maker/config_info.h"
#include "core/shell/maker_config.h"

namespace kestrow {

// The application's identity values as the maker's services see them, and the addresses of the
// maker's web pages. One instance lives in the composition root.
class Configs {
 public:
  explicit Configs(MakerConfig maker) : _maker(std::move(maker)) {}

  // Fills the identity values. Throws std::runtime_error when there is no system GUID.
  void init(const std::optional<std::string>& systemGuid, std::string versionName);

  const MakerConfig& maker() const { return _maker; }
  const std::string& channelName() const { return _maker.channelName; }
  std::int64_t channelId() const;
  const std::string& platform() const { return _maker.platform; }
  const std::string& deviceId() const { return _deviceId; }
  const std::string& packageName() const { return _maker.packageName; }
  const std::string& versionName() const { return _versionName; }
  std::int64_t versionCode() const { return _versionCode; }

  // The identity the maker's services are given (the user's code is added by the maker feature).
  ConfigInfo configInfo() const;
  // Seconds between analytics uploads.
  static constexpr std::int64_t analyticsUploadInterval = 100;

  // True exactly for the language code "zh" (zh-CN, zh-HK, zh-TW).
  static bool isLocalChina(std::string_view languageCode);
  // "1.10.2" gives 1102; a text that does not reduce to digits gives 0.
  static std::int64_t versionCodeOf(std::string_view versionName);

  const std::string& urlYhxy(bool china) const {
    return china ? _maker.userAgreementZh : _maker.userAgreementIntl;
  }
  const std::string& urlYszc(bool china) const {
    return china ? _maker.privacyPolicyZh : _maker.privacyPolicyIntl;
  }
  // The Chinese feedback page for the user logged in at its first use (none: "null"); built once.
  std::string urlFeedbookZh(const std::optional<std::string>& userCode);
  std::string urlFeedbook(bool china, const std::optional<std::string>& userCode);
  // The customer-service page for the own device model (none: "null"); built once.
  std::string urlKf(const std::optional<std::string>& deviceModel);

 private:
  MakerConfig _maker;
  std::string _deviceId;
  std::string _versionName;
  std::int64_t _versionCode = 0;
  std::mutex _mutex;
  std::optional<std::string> _feedbookZh;
  std::optional<std::string> _kf;
};

// An identifier of this machine for this application: the machine id mixed with the application
// identifier (HMAC-SHA256), written like a GUID, so that the raw machine id never leaves the
// machine. None when no machine id can be read.
std::optional<std::string> readSystemGuid(std::string_view appId,
                                          const std::filesystem::path& machineIdFile = "/etc/machine-id");

}  // namespace kestrow
