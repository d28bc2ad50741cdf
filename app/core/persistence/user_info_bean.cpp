/*
 * Converts the logged-in user record to and from JSON under the same twelve key names, and formats
 * a short log line. Reading goes through StrictJsonFields, so a record with absent or null members
 * still loads with empty text and zero numbers. A wrongly typed member aborts the whole read with
 * std::invalid_argument, and no partial record is returned.
 */
#include "core/persistence/user_info_bean.h"

#include <fmt/format.h>

#include "core/persistence/strict_json_fields.h"

namespace kestrow {

nlohmann::ordered_json UserInfoBean::toJson() const {
  return {{"userName", userName},       {"userHeader", userHeader}, {"mobile", mobile},
          {"nickName", nickName},       {"userCode", userCode},     {"sex", sex},
          {"accessToken", accessToken}, {"userDesc", userDesc},     {"unionId", unionId},
          {"userCommit", userCommit},   {"isNew", isNew},           {"loginDeviceCount", loginDeviceCount}};
}

UserInfoBean UserInfoBean::fromJson(const nlohmann::ordered_json& json) {
  // The record name given here prefixes each error, for example "UserInfoBean.sex must be an
  // integer".
  const StrictJsonFields f(json, "UserInfoBean");
  UserInfoBean user;
  user.userName = f.text("userName");
  user.userHeader = f.text("userHeader");
  user.mobile = f.text("mobile");
  user.nickName = f.text("nickName");
  user.userCode = f.text("userCode");
  // sex, isNew and loginDeviceCount must be JSON integers; true or "1" throws rather than
  // converting.
  user.sex = f.integer("sex");
  user.accessToken = f.text("accessToken");
  user.userDesc = f.text("userDesc");
  user.unionId = f.text("unionId");
  user.userCommit = f.text("userCommit");
  user.isNew = f.integer("isNew");
  user.loginDeviceCount = f.integer("loginDeviceCount");
  return user;
}

std::string UserInfoBean::toString() const {
  return fmt::format("UserInfoBean(userName: {}, nickName: {}, sex: {}, isNew: {}, loginDeviceCount: {})",
                     userName, nickName, sex, isNew, loginDeviceCount);
}

}  // namespace kestrow
