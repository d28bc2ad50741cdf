#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/persistence/user_info_bean.h"

namespace kestrow {

// What the account service answers about the session's user. Only the fields the application reads;
// other keys of the answer are ignored.
struct BasicUserInfo {
  std::string userCode;
  std::string nickName;
  std::string userHeader;
  std::int64_t sex = 0;
  std::string mobile;
  std::string userCommit;
  std::string birthday;
  std::int64_t isBindWechat = 0;
  std::int64_t isBindMobile = 0;
  std::int64_t isRealValidation = 0;
  std::int64_t isLogin = 0;
  std::string accessToken;

  bool operator==(const BasicUserInfo&) const = default;

  nlohmann::ordered_json toJson() const;
  // The same defaults as UserInfoBean::fromJson: a missing or null text reads as "", a missing or null
  // integer as 0; another JSON type (or a value that is not an object) throws std::invalid_argument.
  // Names are cut to OutsideTextLimits::nameChars, an over-long picture address reads as "", and an
  // over-long code or token throws.
  static BasicUserInfo fromJson(const nlohmann::ordered_json& json);
};

// A user as the service answers it (a log-in): UserInfoBean::fromJson with the bounds of
// BasicUserInfo::fromJson.
UserInfoBean userFromService(const nlohmann::ordered_json& json);

// The user the application keeps for an answer of the service: the nick name is also the user name;
// description, union id and the two counters start empty.
UserInfoBean userFromBasicInfo(const BasicUserInfo& info);

// The answer of the WeChat log-in: the same twelve fields and mapping as the kept user.
struct WxInfoBean {
  UserInfoBean fields;

  bool operator==(const WxInfoBean&) const = default;

  nlohmann::ordered_json toJson() const { return fields.toJson(); }
  static WxInfoBean fromJson(const nlohmann::ordered_json& json) { return {userFromService(json)}; }
};

inline UserInfoBean userFromWxInfo(const WxInfoBean& info) {
  return info.fields;
}

}  // namespace kestrow
