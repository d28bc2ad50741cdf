// The user as the account service answers it is outside input: the names the account pages show are
// bounded, an address too long to be one is dropped, and a code or token past any real size makes the
// answer unreadable rather than travel in every later request.
#include <gtest/gtest.h>

#include "core/features/account/basic_user_info.h"
#include "core/maker/outside_text.h"

namespace kestrow {
namespace {

TEST(ServiceUser, names_from_the_service_are_cut_and_long_addresses_dropped) {
  const std::string huge(1'000'000, 'n');
  nlohmann::ordered_json answer{{"userName", huge},  {"nickName", huge},
                                {"mobile", huge},    {"userCommit", huge},
                                {"userDesc", huge},  {"userHeader", "https://h/" + huge},
                                {"userCode", "u-1"}, {"accessToken", "t"}};
  const auto user = userFromService(answer);
  for (const auto* text : {&user.userName, &user.nickName, &user.mobile, &user.userCommit, &user.userDesc})
    EXPECT_EQ(*text, std::string(OutsideTextLimits::nameChars - 1, 'n') + "\u2026");
  EXPECT_EQ(user.userHeader, "");
  EXPECT_EQ(user.userCode, "u-1");

  const auto basic = BasicUserInfo::fromJson(answer);
  EXPECT_EQ(basic.nickName, std::string(OutsideTextLimits::nameChars - 1, 'n') + "\u2026");
  EXPECT_EQ(basic.userHeader, "");
  // A name within the bound is kept whole, multi-byte characters included.
  answer["nickName"] = "\u5c0f\u660e";
  EXPECT_EQ(userFromService(answer).nickName, "\u5c0f\u660e");
  EXPECT_EQ(WxInfoBean::fromJson(answer).fields.nickName, "\u5c0f\u660e");
}

TEST(ServiceUser, an_over_long_code_or_token_makes_the_answer_unreadable) {
  const std::string huge(OutsideTextLimits::identifierBytes + 1, 'k');
  for (const char* key : {"userCode", "accessToken"}) {
    SCOPED_TRACE(key);
    nlohmann::ordered_json answer{{"userCode", "u-1"}, {"accessToken", "t"}};
    answer[key] = huge;
    EXPECT_THROW(userFromService(answer), std::invalid_argument);
    EXPECT_THROW(BasicUserInfo::fromJson(answer), std::invalid_argument);
    answer[key] = std::string(OutsideTextLimits::identifierBytes, 'k');
    EXPECT_NO_THROW(userFromService(answer));
  }
}

}  // namespace
}  // namespace kestrow
