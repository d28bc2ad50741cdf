#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/bounded_json.h"

namespace kestrow {

// Decoders of the start configuration: a missing or null key gives the stated default, a value of
// another JSON type makes the whole decode throw std::invalid_argument naming the key.

// One notice of the start configuration; types 2 and 3 are update notices.
struct MessageInfos {
  std::optional<std::int64_t> ver;
  std::optional<std::int64_t> messageType;
  std::optional<std::string> downloadUrl;
  std::optional<std::string> title;  // the notice's message

  bool operator==(const MessageInfos&) const = default;
  Json toJson() const;
  static MessageInfos fromJson(const Json& json);
};

// Service addresses and texts of the start configuration. Kept; no screen reads them.
struct StartServiceInfo {
  std::optional<std::string> privateUrl;
  std::optional<std::int64_t> protocolVer;
  std::optional<std::string> shareMessage;
  std::optional<std::string> agreementUrl;
  std::optional<std::string> personalInformationUrl;
  std::optional<std::string> sdkShareUrl;

  bool operator==(const StartServiceInfo&) const = default;
  Json toJson() const;
  // None (or JSON null) gives every field null.
  static StartServiceInfo fromJson(const Json* json);
};

// The start configuration.
struct AppConfig {
  std::vector<MessageInfos> messageInfos;
  std::vector<Json> bhinfo;
  Json serviceTip;
  StartServiceInfo startServiceInfo;
  std::vector<Json> banner;
  Json shareurl;

  bool operator==(const AppConfig&) const = default;
  Json toJson() const;
  static AppConfig fromJson(const Json& json);
};

}  // namespace kestrow
