/*
 * Tests AccountController over the account test kit: reading the stored user record at start-up,
 * keeping the session over a restart, logging out, the session check started by startRefresh with
 * its dialog outcomes, and the conversion of the service's user answer. Each case builds a fresh
 * AccountTestKit, so nothing stored leaks between cases. The kit's fake api and ui record their
 * calls as names compared against expected lists, and settle() runs the queued asynchronous work
 * before any assertion. A restart is played by calling fixture.start() again and building a second
 * PersistenceUserStore and controller over it, then calling onInit.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "account_test_kit.h"
#include "core/features/account/account_routes.h"
#include "core/persistence/preference_keys.h"

namespace kestrow::testing {
namespace {

// Reads the whole file into a string; a file that cannot be opened yields an empty string, which
// is why the caller asserts non-empty before searching in it.
std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AccountControllerStore,
     a_stored_record_is_read_with_defaults_for_missing_keys_and_a_damaged_one_logs_nobody_in) {
  // stored is the raw text written under the userInfo key; nullopt means the key is never written.
  struct Case {
    std::optional<std::string> stored;
    bool loggedIn;
    std::string userCode;
  };
  // Missing keys and null values take defaults, so even {} logs in with an empty userCode; a wrong
  // type (sex as a string, userCode as a number), a non-object or unparsable text logs nobody in.
  const std::vector<Case> cases = {
      {std::nullopt, false, ""},
      {R"({"userCode":"u-1"})", true, "u-1"},
      {R"({"userCode":"u-2","sex":null,"nickName":null,"isNew":null})", true, "u-2"},
      {R"({})", true, ""},
      {R"({"userCode":"u-3","sex":"male"})", false, ""},
      {R"({"userCode":7})", false, ""},
      {R"([1,2])", false, ""},
      {"not json at all", false, ""},
  };
  for (const auto& c : cases) {
    AccountTestKit kit;
    // Written before start() so that onInit finds it.
    if (c.stored) kit.fixture.credentials->write(PreferenceKeys::userInfo, *c.stored);
    auto persistence = kit.fixture.start();
    PersistenceUserStore store(*persistence);
    AccountController controller(
        AccountControllerDeps{store, kit.api, kit.ui, [] { return true; }, kit.io.get_executor()});
    controller.onInit();
    const auto& state = *controller.state();
    EXPECT_EQ(state.isLogin, c.loggedIn) << c.stored.value_or("<none>");
    EXPECT_EQ(state.userInfo.has_value(), c.loggedIn) << c.stored.value_or("<none>");
    // Every missing field reads as its default: empty nick name and zero sex and device count.
    if (c.loggedIn) {
      EXPECT_EQ(state.userInfo->userCode, c.userCode);
      EXPECT_EQ(state.userInfo->nickName, "");
      EXPECT_EQ(state.userInfo->sex, 0);
      EXPECT_EQ(state.userInfo->loginDeviceCount, 0);
    }
    // A record that cannot be read is left as it was.
    EXPECT_EQ(kit.fixture.credentials->read(PreferenceKeys::userInfo), c.stored);
    // Reading the record at start-up sends no request to the service.
    EXPECT_TRUE(kit.api.calls.empty());
  }
}

TEST(AccountControllerStore, the_session_survives_a_restart_and_its_token_never_reaches_the_preference_file) {
  AccountTestKit kit;
  kit.controller.updateUserInfo(AccountTestKit::user("u-9", "secret-token-9"));
  // Gives the preference file some content, so the token search below runs over a file that was
  // actually written.
  kit.persistence->setWindowWidth(900);

  // A second start over the same fixture plays the restart; the token still comes back, yet never
  // appears in the preference file.
  auto restarted = kit.fixture.start();
  PersistenceUserStore store(*restarted);
  AccountController controller(
      AccountControllerDeps{store, kit.api, kit.ui, [] { return true; }, kit.io.get_executor()});
  controller.onInit();
  ASSERT_TRUE(controller.state()->isLogin);
  EXPECT_EQ(controller.state()->userInfo->accessToken, "secret-token-9");
  EXPECT_EQ(controller.state()->userInfo->userCode, "u-9");
  const auto preferences = fileText(kit.fixture.preferenceFile());
  ASSERT_FALSE(preferences.empty());
  EXPECT_EQ(preferences.find("secret-token-9"), std::string::npos);
}

TEST(AccountControllerStore, logging_out_removes_the_stored_user_and_sends_nothing) {
  AccountTestKit kit;
  kit.controller.updateUserInfo(AccountTestKit::user("u-1", "t-1"));
  ASSERT_TRUE(kit.fixture.credentials->read(PreferenceKeys::userInfo).has_value());

  // nullopt is the log-out; settle lets its asynchronous work finish before the store is checked.
  kit.controller.updateUserInfo(std::nullopt);
  kit.settle();
  EXPECT_FALSE(kit.controller.state()->isLogin);
  EXPECT_FALSE(kit.controller.state()->userInfo.has_value());
  EXPECT_FALSE(kit.fixture.credentials->read(PreferenceKeys::userInfo).has_value());
  // The user is gone both from the credentials and from what persistence reports.
  EXPECT_FALSE(kit.persistence->getUserInfo().has_value());
  EXPECT_TRUE(kit.api.calls.empty());
}

// Only a rejection with the network up shows LoginErrorDialog and ends the session, whatever the
// dialog's answer; a true answer also asks for the web log-in page (wxConfigPc) and pushes
// LoginMacDialog.
TEST(AccountControllerRefresh, only_a_refusal_by_the_service_with_the_network_up_ends_the_session) {
  BasicUserInfo other;
  other.userCode = "u-1";
  other.nickName = "Somebody Else";
  other.userHeader = "https://pictures.test/other.png";
  struct Case {
    std::string name;
    SessionCheck answer;
    bool online;
    nlohmann::json dialogAnswer;
    bool staysLoggedIn;
    std::vector<std::string> dialogs;
    std::vector<std::string> calls;
    std::vector<std::string> pushed;
  };
  // The kit's recorded name of the basic-info call for token t-1 and user u-1.
  const std::string basic = "basic token=t-1 code=u-1";
  const std::vector<Case> cases = {
      {"accepted with other details", SessionCheck::valid(other), true, nullptr, true, {}, {basic}, {}},
      {"service unreachable", SessionCheck::unreachable(), true, nullptr, true, {}, {basic}, {}},
      {"refused while offline", SessionCheck::rejected(), false, nullptr, true, {}, {basic}, {}},
      {"refused, dialog cancelled",
       SessionCheck::rejected(),
       true,
       nullptr,
       false,
       {"LoginErrorDialog"},
       {basic},
       {}},
      {"refused, dialog answered false",
       SessionCheck::rejected(),
       true,
       false,
       false,
       {"LoginErrorDialog"},
       {basic},
       {}},
      {"refused, sign in again",
       SessionCheck::rejected(),
       true,
       true,
       false,
       {"LoginErrorDialog"},
       {basic, "wxConfigPc"},
       {"LoginMacDialog"}},
  };
  for (const auto& c : cases) {
    AccountTestKit kit;
    const auto held = AccountTestKit::user("u-1", "t-1");
    kit.controller.updateUserInfo(held);
    kit.api.basic = c.answer;
    kit.api.webLoginUrl = "https://login.test/qr";
    kit.online = c.online;
    // Queued before the check starts; null plays a cancelled dialog.
    kit.ui.answers.push_back(c.dialogAnswer);

    kit.controller.startRefresh();
    kit.settle();

    EXPECT_EQ(kit.controller.state()->isLogin, c.staysLoggedIn) << c.name;
    if (c.staysLoggedIn) {
      // Even when the service accepts with other details, the held user is kept unchanged.
      EXPECT_EQ(kit.controller.state()->userInfo, held) << c.name;
    }
    EXPECT_EQ(kit.fixture.credentials->read(PreferenceKeys::userInfo).has_value(), c.staysLoggedIn) << c.name;
    EXPECT_EQ(kit.ui.names("dialog"), c.dialogs) << c.name;
    EXPECT_EQ(kit.api.calls, c.calls) << c.name;
    EXPECT_EQ(kit.ui.names("push"), c.pushed) << c.name;
    if (!c.pushed.empty()) {
      // The pushed page gets the address the fake api returned for the web log-in.
      EXPECT_EQ(kit.ui.calls.back().args, (nlohmann::json{{"url", "https://login.test/qr"}}));
    }
  }
}

TEST(AccountControllerRefresh, nobody_logged_in_sends_nothing) {
  AccountTestKit kit;
  kit.controller.startRefresh();
  kit.settle();
  EXPECT_TRUE(kit.api.calls.empty());
  EXPECT_TRUE(kit.ui.calls.empty());
}

// holdDialogs keeps the error dialog open; it is answered (cancelled) only after a new user has
// logged in, and the old session's refusal must leave that new user logged in.
TEST(AccountControllerRefresh, a_refusal_of_the_old_session_does_not_log_out_a_user_who_logged_in_meanwhile) {
  AccountTestKit kit;
  kit.controller.updateUserInfo(AccountTestKit::user("u-old", "t-old"));
  kit.api.basic = SessionCheck::rejected();
  kit.ui.holdDialogs = true;
  kit.controller.startRefresh();
  kit.settle();
  ASSERT_EQ(kit.ui.held.size(), 1u);

  const auto fresh = AccountTestKit::user("u-new", "t-new");
  kit.controller.updateUserInfo(fresh);
  kit.ui.held.front()(nullptr);
  kit.settle();
  EXPECT_TRUE(kit.controller.state()->isLogin);
  EXPECT_EQ(kit.controller.state()->userInfo, fresh);
}

// Unknown keys are ignored, the nick name also becomes userName, and fields absent from the answer
// take defaults; toJson and fromJson round-trip, while a wrong type or a non-object throws
// invalid_argument.
TEST(AccountRecords, the_service_answer_becomes_the_kept_user_with_the_nick_name_as_user_name) {
  const auto info = BasicUserInfo::fromJson(nlohmann::ordered_json::parse(
      R"({"userCode":"u-5","nickName":"Mo","userHeader":"h","sex":1,"mobile":"138","userCommit":"c",
          "accessToken":"t","isLogin":1,"unknownKey":[1,2]})"));
  const auto user = userFromBasicInfo(info);
  EXPECT_EQ(user.userName, "Mo");
  EXPECT_EQ(user.nickName, "Mo");
  EXPECT_EQ(user.userCode, "u-5");
  EXPECT_EQ(user.accessToken, "t");
  EXPECT_EQ(user.sex, 1);
  EXPECT_EQ(user.userDesc, "");
  EXPECT_EQ(user.isNew, 0);
  EXPECT_EQ(BasicUserInfo::fromJson(info.toJson()), info);
  EXPECT_THROW(BasicUserInfo::fromJson(nlohmann::ordered_json::parse(R"({"isLogin":"yes"})")),
               std::invalid_argument);
  EXPECT_THROW(BasicUserInfo::fromJson(nlohmann::ordered_json::parse("[]")), std::invalid_argument);
}

}  // namespace
}  // namespace kestrow::testing
