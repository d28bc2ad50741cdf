// The maker's answers: one body, read as the backend client reads every answer (the envelope), then
// its data as the start configuration with its update notice and as the user the account service
// names. Whatever the service sends, the readers fail only with their own errors, and what reaches a
// view stays inside its bounds.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/features/account/basic_user_info.h"
#include "core/maker/app_config.h"
#include "core/maker/base_api.h"
#include "core/maker/outside_text.h"
#include "core/maker/update_notice.h"
#include "core/util/utf8.h"
#include "fuzz_check.h"

using namespace kestrow;

namespace {

std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::size_t lines(std::string_view text) {
  std::size_t n = 1;
  for (const char c : text) n += c == '\n';
  return n;
}

void checkText(const std::string& text, std::size_t maxChars) {
  FUZZ_CHECK(characters(text) <= maxChars);
  // The readers take valid UTF-8 only; a cut never splits a character.
  FUZZ_CHECK(isValidUtf8(text));
}

void readStartConfig(const Json& data) {
  AppConfig config;
  try {
    config = AppConfig::fromJson(data);
  } catch (const std::invalid_argument&) {
    return;
  }
  // What the reader kept reads back the same.
  FUZZ_CHECK(AppConfig::fromJson(config.toJson()) == config);
  for (const auto& notice : config.messageInfos)
    if (notice.title) checkText(*notice.title, OutsideTextLimits::noticeChars);
  if (const auto& share = config.startServiceInfo.shareMessage)
    checkText(*share, OutsideTextLimits::messageChars);
  for (const auto* address :
       {&config.startServiceInfo.privateUrl, &config.startServiceInfo.agreementUrl,
        &config.startServiceInfo.personalInformationUrl, &config.startServiceInfo.sdkShareUrl})
    if (*address) FUZZ_CHECK((*address)->size() <= OutsideTextLimits::addressBytes);
  if (const auto notice = UpdateNotice::select(config)) {
    const auto content = notice->dialogArgs().at("content").get<std::string>();
    checkText(content, OutsideTextLimits::noticeChars);
    FUZZ_CHECK(lines(content) <= OutsideTextLimits::noticeLines);
    FUZZ_CHECK(!notice->downloadUrl.empty() &&
               notice->downloadUrl.size() <= OutsideTextLimits::addressBytes + 1);
  }
}

void readUser(const Json& data) {
  try {
    const auto user = userFromService(data);
    for (const auto* name : {&user.userName, &user.nickName, &user.mobile, &user.userCommit, &user.userDesc})
      checkText(*name, OutsideTextLimits::nameChars);
    FUZZ_CHECK(user.userHeader.size() <= OutsideTextLimits::addressBytes);
    FUZZ_CHECK(user.accessToken.size() <= OutsideTextLimits::identifierBytes);
  } catch (const std::invalid_argument&) {
  }
  try {
    const auto basic = BasicUserInfo::fromJson(data);
    FUZZ_CHECK(BasicUserInfo::fromJson(basic.toJson()) == basic);
    checkText(basic.nickName, OutsideTextLimits::nameChars);
  } catch (const std::invalid_argument&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  std::size_t toasts = 0;
  const auto toast = [&](const std::string& text) {
    ++toasts;
    checkText(text, OutsideTextLimits::messageChars);
  };
  ApiAnswer answer;
  try {
    answer = BaseApi::readEnvelope(body, "https://service.example/x", size % 2 == 0, toast);
  } catch (const BackendError&) {
    return 0;
  }
  FUZZ_CHECK(toasts <= 1);
  if (const auto* error = answer.error(); error && error->message)
    checkText(*error->message, OutsideTextLimits::messageChars);
  if (const auto* object = answer.object()) {
    readStartConfig(*object);
    readUser(*object);
  }
  return 0;
}
