#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace kestrow {

// One cached advertising slot of the maker's start configuration.
struct AdvInfo {
  std::int64_t productId = 0;
  std::string advType;
  std::int64_t advPosition = 0;
  std::string advClientID;
  std::int64_t appID = 0;
  std::string advPlat;
  std::string postitionRemark;  // spelled so on the wire and in storage
  std::string appPlatform;

  bool operator==(const AdvInfo&) const = default;

  nlohmann::ordered_json toJson() const;
  // Same defaults and failures as UserInfoBean::fromJson.
  static AdvInfo fromJson(const nlohmann::ordered_json& json);
};

}  // namespace kestrow
