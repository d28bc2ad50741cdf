/*
 * Parses and writes the account service's user records with bounds on every outside text: names
 * are clipped, picture addresses that fail the bound become empty, and over-long codes and tokens
 * throw. The helpers field, text and integer read a missing key and a null the same way and throw
 * on a wrong JSON type. The mapping functions turn a parsed record into the user the application
 * keeps.
 */
#include "core/features/account/basic_user_info.h"

#include <stdexcept>

#include "core/maker/outside_text.h"

namespace kestrow {
namespace {

const nlohmann::ordered_json* field(const nlohmann::ordered_json& json, const char* key) {
  const auto it = json.find(key);
  // An absent key and an explicit JSON null both give null, so both read as the default.
  if (it == json.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string text(const nlohmann::ordered_json& json, const char* key) {
  const auto* value = field(json, key);
  if (!value) return {};
  // A value of another type is rejected, not converted: "nickName": 5 throws.
  if (!value->is_string())
    throw std::invalid_argument(std::string("BasicUserInfo: ") + key + " is not a text");
  return value->get<std::string>();
}

std::int64_t integer(const nlohmann::ordered_json& json, const char* key) {
  const auto* value = field(json, key);
  if (!value) return 0;
  // Floats are rejected too: "sex": 1.0 is a JSON float and throws, as does "sex": "1".
  if (!value->is_number_integer()) {
    throw std::invalid_argument(std::string("BasicUserInfo: ") + key + " is not an integer");
  }
  return value->get<std::int64_t>();
}

// The account pages show the names; the header picture's address is loaded; codes and tokens go
// back to the service in headers. None of them may carry a view or a request off.
std::string name(std::string text) {
  return clipText(text, OutsideTextLimits::nameChars);
}

std::string address(std::string text) {
  // An address the bound rejects reads as "" instead of failing the whole record.
  return boundedAddress(std::move(text)).value_or("");
}

const std::string& identifier(const std::string& text, const char* record, const char* key) {
  // Counts bytes, not characters; a text exactly at the limit passes. The same reference is
  // returned, and the caller copies it into its field.
  if (text.size() > OutsideTextLimits::identifierBytes)
    throw std::invalid_argument(std::string(record) + ": " + key + " is too long");
  return text;
}

}  // namespace

nlohmann::ordered_json BasicUserInfo::toJson() const {
  // Writes all twelve keys in declaration order, empty texts and zeros included; ordered_json
  // keeps that insertion order.
  nlohmann::ordered_json json;
  json["userCode"] = userCode;
  json["nickName"] = nickName;
  json["userHeader"] = userHeader;
  json["sex"] = sex;
  json["mobile"] = mobile;
  json["userCommit"] = userCommit;
  json["birthday"] = birthday;
  json["isBindWechat"] = isBindWechat;
  json["isBindMobile"] = isBindMobile;
  json["isRealValidation"] = isRealValidation;
  json["isLogin"] = isLogin;
  json["accessToken"] = accessToken;
  return json;
}

BasicUserInfo BasicUserInfo::fromJson(const nlohmann::ordered_json& json) {
  // A top-level array, string or null throws before any field is read.
  if (!json.is_object()) throw std::invalid_argument("BasicUserInfo: not a JSON object");
  BasicUserInfo info;
  // A too-long userCode or accessToken fails the whole parse, while the other texts only shrink.
  info.userCode = identifier(text(json, "userCode"), "BasicUserInfo", "userCode");
  info.nickName = name(text(json, "nickName"));
  info.userHeader = address(text(json, "userHeader"));
  info.sex = integer(json, "sex");
  info.mobile = name(text(json, "mobile"));
  info.userCommit = name(text(json, "userCommit"));
  info.birthday = name(text(json, "birthday"));
  info.isBindWechat = integer(json, "isBindWechat");
  info.isBindMobile = integer(json, "isBindMobile");
  info.isRealValidation = integer(json, "isRealValidation");
  info.isLogin = integer(json, "isLogin");
  info.accessToken = identifier(text(json, "accessToken"), "BasicUserInfo", "accessToken");
  return info;
}

UserInfoBean userFromService(const nlohmann::ordered_json& json) {
  // UserInfoBean::fromJson does the type checks; the bounds are applied after it. Only the throws
  // of identifier matter here; its results are discarded.
  auto user = UserInfoBean::fromJson(json);
  identifier(user.userCode, "UserInfoBean", "userCode");
  identifier(user.accessToken, "UserInfoBean", "accessToken");
  identifier(user.unionId, "UserInfoBean", "unionId");
  for (auto* text : {&user.userName, &user.nickName, &user.mobile, &user.userCommit, &user.userDesc})
    *text = name(std::move(*text));
  user.userHeader = address(std::move(user.userHeader));
  return user;
}

UserInfoBean userFromBasicInfo(const BasicUserInfo& info) {
  // Fields not set here keep UserInfoBean's defaults. Birthday, the two bind flags,
  // isRealValidation and isLogin of BasicUserInfo are dropped.
  UserInfoBean user;
  user.userName = info.nickName;
  user.userHeader = info.userHeader;
  user.mobile = info.mobile;
  user.nickName = info.nickName;
  user.userCode = info.userCode;
  user.sex = info.sex;
  user.accessToken = info.accessToken;
  user.userCommit = info.userCommit;
  return user;
}

}  // namespace kestrow
