#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace kestrow {

// The logged-in user as the account controller keeps it. Stored whole in the credential store: it
// carries the user's access token.
struct UserInfoBean {
  std::string userName;
  std::string userHeader;
  std::string mobile;
  std::string nickName;
  std::string userCode;
  std::int64_t sex = 0;
  std::string accessToken;
  std::string userDesc;
  std::string unionId;
  std::string userCommit;
  std::int64_t isNew = 0;
  std::int64_t loginDeviceCount = 0;

  bool operator==(const UserInfoBean&) const = default;

  // All twelve keys in field order.
  nlohmann::ordered_json toJson() const;
  // A missing or null text reads as "", a missing or null integer as 0; a value of another JSON type,
  // or a JSON value that is not an object, throws std::invalid_argument naming the key.
  static UserInfoBean fromJson(const nlohmann::ordered_json& json);
  // For logs: never shows the token, the phone number or the user code.
  std::string toString() const;
};

}  // namespace kestrow
