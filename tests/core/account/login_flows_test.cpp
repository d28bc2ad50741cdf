/*
 * Drives the account log-in flows end to end against AccountTestKit: the phone-code page, the main
 * log-in page with WeChat and consent, the one-click SDK helper and the web log-in page. Each test
 * builds a flow over the kit's dependencies and calls its public methods. It then calls settle()
 * so the queued coroutines run, and advances the fake clock to fire timers. Finally it compares
 * the recorded service calls, user-interface calls and the controller's login state. Table-driven
 * tests build a fresh kit per case, so no recording leaks from one case into the next.
 */
#include <gtest/gtest.h>

#include "account_test_kit.h"
#include "core/features/account/account_routes.h"
#include "core/features/account/login_page_flow.h"
#include "core/features/account/login_phone_flow.h"
#include "core/features/account/one_click_login_utils.h"
#include "core/features/account/web_login_flow.h"

namespace kestrow::testing {
namespace {

using namespace std::chrono_literals;

// Shares one kit and one phone flow within a test, and records the code labels the flow publishes.
class LoginPhoneFlowTest : public ::testing::Test {
 protected:
  AccountTestKit kit;
  std::shared_ptr<LoginPhoneFlow> flow = std::make_shared<LoginPhoneFlow>(kit.loginDeps());
  std::vector<std::string> labels;
  Subscription labelWatch = flow->subscribe(
      [this](const auto& s) {
        // Only a change of label is recorded, so states published with the same label add nothing;
        // this is what makes the later count of 61 exact.
        if (labels.empty() || labels.back() != s->codeLabel) labels.push_back(s->codeLabel);
      },
      true);
};

// Trace of the count: after the accepted request the label reads 59, 57 one-second ticks bring it
// to 2, the 58th to 1 and the 59th ends the count. The distinct labels are the first label, 59
// down to 1 (59 labels) and the get-code label, 61 in all.
TEST_F(LoginPhoneFlowTest, the_code_request_counts_down_59_seconds_on_the_clock_and_then_offers_a_new_code) {
  kit.api.smsCodeSent = true;
  flow->sendCode("13800138000");
  kit.settle();
  EXPECT_EQ(kit.api.calls, (std::vector<std::string>{"smsCode 13800138000"}));
  EXPECT_EQ(kit.ui.names("toast"), (std::vector<std::string>{"login.send_code_success"}));
  EXPECT_TRUE(flow->state()->counting);
  EXPECT_EQ(flow->state()->codeLabel, "（59）s");

  // A tap while counting does nothing; offline it says so.
  flow->sendCode("13800138000");
  kit.online = false;
  flow->sendCode("13800138000");
  kit.settle();
  kit.online = true;
  EXPECT_EQ(kit.api.calls.size(), 1u);
  EXPECT_EQ(kit.ui.names("toast").back(), "supplement.noNet");

  // Each tick is settled before the next advance, so every timer handler runs and publishes its
  // own label.
  for (int second = 1; second <= 57; ++second) {
    kit.clock.advance(1s);
    kit.settle();
  }
  EXPECT_EQ(flow->state()->codeLabel, "（2）s");
  // The unit follows the language from the next tick.
  kit.china = true;
  kit.clock.advance(1s);
  kit.settle();
  EXPECT_EQ(flow->state()->codeLabel, "（1）秒");
  EXPECT_TRUE(flow->state()->counting);
  kit.clock.advance(1s);
  kit.settle();
  EXPECT_EQ(flow->state()->codeLabel, "login.get_code");
  EXPECT_FALSE(flow->state()->counting);
  EXPECT_EQ(labels.front(), "login.send_code");
  EXPECT_EQ(labels.size(), 61u);  // the first label, 59 counts, and the new-code label

  // It works again, from 59.
  flow->sendCode("13800138000");
  kit.settle();
  EXPECT_EQ(kit.api.calls.size(), 2u);
  EXPECT_EQ(flow->state()->codeLabel, "（59）秒");
}

// Four cases: a request the service does not send, a number starting 12, a ten-digit number, and
// an offline state. Only the first reaches the service, and it expects no toast. None starts the
// countdown or changes the first label.
TEST_F(LoginPhoneFlowTest, a_refused_code_request_or_a_wrong_number_starts_no_count_down) {
  struct Case {
    std::string number;
    bool online;
    bool sent;
    std::vector<std::string> calls;
    std::vector<std::string> toasts;
  };
  const std::vector<Case> cases = {
      {"13800138000", true, false, {"smsCode 13800138000"}, {}},
      {"12800138000", true, true, {}, {"login.phone_err"}},
      {"1380013800", true, true, {}, {"login.phone_err"}},
      {"13800138000", false, true, {}, {"supplement.noNet"}},
  };
  for (const auto& c : cases) {
    // A fresh kit per case keeps earlier calls and toasts out of the comparison; the fixture's own
    // kit and flow are not used here.
    AccountTestKit fresh;
    fresh.online = c.online;
    fresh.api.smsCodeSent = c.sent;
    auto page = std::make_shared<LoginPhoneFlow>(fresh.loginDeps());
    page->sendCode(c.number);
    fresh.settle();
    EXPECT_FALSE(page->state()->counting) << c.number;
    EXPECT_EQ(page->state()->codeLabel, "login.send_code") << c.number;
    EXPECT_EQ(fresh.api.calls, c.calls) << c.number;
    EXPECT_EQ(fresh.ui.names("toast"), c.toasts) << c.number;
  }
}

// The cases show the order of the checks. A bad number is reported even with a good code. A short
// or empty code is reported before missing consent, and missing consent before the offline state.
// "x y z!" reaches the service, so letters and spaces in the code pass.
TEST_F(LoginPhoneFlowTest, the_sign_in_checks_number_code_length_consent_and_network_in_that_order) {
  struct Case {
    std::string number;
    std::string code;
    bool consent;
    bool online;
    std::vector<std::string> toasts;
    bool sent;
  };
  const std::vector<Case> cases = {
      {"1380013800", "1234", true, true, {"login.phone_err"}, false},
      {"13800138000", "123", true, true, {"login.code_error"}, false},
      {"13800138000", "", true, true, {"login.code_error"}, false},
      {"13800138000", "12a4", false, true, {"login.privacy_hint"}, false},
      {"13800138000", "1234", true, false, {"supplement.noNet"}, false},
      {"13800138000", "1234", true, true, {}, true},
      {"13800138000", "x y z!", true, true, {}, true},
  };
  for (const auto& c : cases) {
    AccountTestKit fresh;
    fresh.online = c.online;
    auto page = std::make_shared<LoginPhoneFlow>(fresh.loginDeps());
    if (c.consent) page->toggleConsent();
    page->login(c.number, c.code);
    fresh.settle();
    EXPECT_EQ(fresh.ui.names("toast"), c.toasts) << c.number << " " << c.code;
    // Even a sent request leaves the user logged out and the page open, because the fake's
    // smsLogin answer is empty unless a test sets it.
    EXPECT_EQ(fresh.api.calls.size(), c.sent ? 1u : 0u) << c.number << " " << c.code;
    EXPECT_FALSE(page->state()->busy);
    EXPECT_FALSE(fresh.controller.state()->isLogin);
    EXPECT_TRUE(fresh.ui.names("close").empty());
  }
}

// After a good code the calls go in this order: the log-in request, then the oaid upload with kind
// 2, then a session check carrying the returned token t-7 and user code u-7. The page is closed by
// its route.
TEST_F(LoginPhoneFlowTest, a_good_code_logs_in_refreshes_the_session_and_closes_the_page) {
  kit.api.smsLogin = AccountTestKit::user("u-7", "t-7");
  kit.api.basic = SessionCheck::valid(BasicUserInfo{});
  flow->toggleConsent();
  flow->login("13800138000", "123456");
  kit.settle();
  EXPECT_TRUE(kit.controller.state()->isLogin);
  EXPECT_EQ(kit.controller.state()->userInfo->userCode, "u-7");
  EXPECT_EQ(kit.api.calls,
            (std::vector<std::string>{"smsLogin 13800138000 123456", "oaid 2", "basic token=t-7 code=u-7"}));
  EXPECT_EQ(kit.ui.names("toast"), (std::vector<std::string>{"login.login_success"}));
  EXPECT_EQ(kit.ui.names("close"), (std::vector<std::string>{"/LoginPhonePage"}));
}

// Consent cases: a ticked box skips the agreement sheet. Otherwise the sheet opens, and only a
// true answer continues; a null (dismissed) or false answer stops before any page is pushed. The
// answer is queued on the fake UI before the tap.
TEST(LoginPageFlow, consent_comes_from_the_box_or_the_sheet_and_a_dismissed_sheet_stops_the_log_in) {
  struct Case {
    bool ticked;
    nlohmann::json sheetAnswer;
    std::vector<std::string> dialogs;
    bool continues;
  };
  const std::vector<Case> cases = {
      {true, nullptr, {}, true},
      {false, true, {"AgreeAgreementDialog"}, true},
      {false, nullptr, {"AgreeAgreementDialog"}, false},
      {false, false, {"AgreeAgreementDialog"}, false},
  };
  for (const auto& c : cases) {
    AccountTestKit kit;
    kit.api.webLoginUrl = "https://login.test/qr";
    UnavailableWeChatSdk wechat;
    UnavailableAppleSignIn apple;
    auto page = std::make_shared<LoginPageFlow>(kit.loginDeps(), wechat, apple, false);
    page->open();
    if (c.ticked) page->toggleConsent();
    kit.ui.answers.push_back(c.sheetAnswer);
    page->wechatLogin();
    kit.settle();
    EXPECT_EQ(kit.ui.names("dialog"), c.dialogs);
    // Consent ends true exactly when the flow went on, so accepting the sheet also sets consent.
    EXPECT_EQ(page->state()->consent, c.continues);
    // Without a WeChat SDK the same account logs in through the web log-in page.
    EXPECT_EQ(kit.ui.names("push"),
              c.continues ? std::vector<std::string>{"LoginMacDialog"} : std::vector<std::string>{});
  }
}

// A WeChat SDK that answers when the test says so.
class ScriptedWeChatSdk : public WeChatSdk {
 public:
  bool available() const override { return true; }
  bool sendAuth(const std::string& scope, const std::string& state) override {
    sent.push_back(scope + " " + state);
    lastState = state;
    return true;
  }
  Subscription listen(std::function<void(const WeChatResponse&)> listener) override {
    _listener = std::move(listener);
    // The returned subscription clears the listener, so respond drops anything sent after it ends.
    return Subscription([this] { _listener = nullptr; });
  }
  // Delivers synchronously on the test thread; with no listener the response is ignored.
  void respond(const WeChatResponse& response) {
    if (_listener) _listener(response);
  }
  std::vector<std::string> sent;
  std::string lastState;

 private:
  std::function<void(const WeChatResponse&)> _listener;
};

// The flow sends scope snsapi_userinfo with a random state of at least 32 characters. Only a
// response whose first field is true and whose state equals that state exactly becomes a wxLogin
// request. A foreign, empty or suffixed state, or a false first field, makes no service call.
TEST(LoginPageFlow, only_the_answer_to_the_own_authorisation_request_logs_in) {
  AccountTestKit kit;
  ScriptedWeChatSdk wechat;
  UnavailableAppleSignIn apple;
  WxInfoBean wx{AccountTestKit::user("u-wx", "t-wx")};
  kit.api.wxLogin = wx;
  auto page = std::make_shared<LoginPageFlow>(kit.loginDeps(), wechat, apple, true);
  page->open();
  page->toggleConsent();
  page->wechatLogin();
  kit.settle();
  ASSERT_EQ(wechat.sent.size(), 1u);
  // Copied because lastState is overwritten by the second request at the end of the test.
  const auto state = wechat.lastState;
  EXPECT_EQ(wechat.sent[0], "snsapi_userinfo " + state);
  EXPECT_GE(state.size(), 32u);

  struct Case {
    WeChatResponse response;
    bool logsIn;
  };
  const std::vector<Case> ignored = {
      {{true, 0, "code-1", "zephrin_assistant"}, false},
      {{true, 0, "code-1", ""}, false},
      {{true, 0, "code-1", state + "x"}, false},
      {{false, 0, "code-1", state}, false},
  };
  for (const auto& c : ignored) {
    wechat.respond(c.response);
    kit.settle();
  }
  EXPECT_TRUE(kit.api.calls.empty());
  EXPECT_FALSE(kit.controller.state()->isLogin);

  wechat.respond({true, 0, "code-1", state});
  kit.settle();
  EXPECT_TRUE(kit.controller.state()->isLogin);
  EXPECT_EQ(kit.controller.state()->userInfo->userCode, "u-wx");
  EXPECT_EQ(kit.api.calls.front(), "wxLogin code-1");
  // A WeChat log-in closes the log-in page and then the phone page.
  EXPECT_EQ(kit.ui.names("close"), (std::vector<std::string>{"/LoginPage", "/LoginPhonePage"}));

  // The state is used once: a replay of the same answer does nothing.
  kit.api.calls.clear();
  wechat.respond({true, 0, "code-1", state});
  kit.settle();
  EXPECT_TRUE(kit.api.calls.empty());
  // A second request gets a new state.
  page->wechatLogin();
  kit.settle();
  // The second request carries a different state, so the answer to the first cannot match it.
  EXPECT_NE(wechat.lastState, state);
}

// Each link is resolved at the tap: the first tap comes before china is set and gets the plain
// agreement address, the second comes after and gets the zh privacy address. Index 0 is the
// agreement and 1 the privacy policy.
TEST(LoginPageFlow, the_document_links_follow_the_language_at_the_tap) {
  AccountTestKit kit;
  UnavailableWeChatSdk wechat;
  UnavailableAppleSignIn apple;
  auto page = std::make_shared<LoginPageFlow>(kit.loginDeps(), wechat, apple, false);
  page->openDocument(0);
  kit.china = true;
  page->openDocument(1);
  ASSERT_EQ(kit.ui.names("push").size(), 2u);
  EXPECT_EQ(kit.ui.calls[0].args, (nlohmann::json{{"title", "settingsTab.other.userAgreement"},
                                                  {"url", "https://docs.test/agreement"}}));
  EXPECT_EQ(kit.ui.calls[1].args, (nlohmann::json{{"title", "settingsTab.other.privacyPolicy"},
                                                  {"url", "https://docs.test/zh/privacy"}}));
}

// A one-click SDK that records the calls and answers when the test says so.
class ScriptedOneClickSdk : public OneClickSdk {
 public:
  void create() override { calls.push_back("create"); }
  void setProcessCheck(bool on) override { calls.push_back("processCheck " + std::to_string(on)); }
  void setLoadingVisible(bool v) override { calls.push_back("loading " + std::to_string(v)); }
  void setPrivacyChecked(bool c) override { calls.push_back("privacy " + std::to_string(c)); }
  void clearPreLoginCache() override { calls.push_back("clearCache"); }
  void setPreLoginTimeout(int s) override { calls.push_back("timeout " + std::to_string(s)); }
  void getOperatorInfo(std::function<void(const std::string&)> done) override {
    calls.push_back("operatorInfo");
    // Answers the operator query inside the call, so setUp goes on without a settle.
    done("CMCC");
  }
  void setListeners(OneClickListeners l) override {
    calls.push_back("listeners");
    listeners = std::move(l);
  }
  void init(const std::string& appId, std::function<void(const OneClickResult&)> done) override {
    calls.push_back("init " + appId);
    // The init callback is kept for the test to fire, so the test chooses every initialisation
    // result.
    initDone = std::move(done);
  }
  void finishAuthController() override { calls.push_back("finish"); }

  std::vector<std::string> calls;
  OneClickListeners listeners;
  std::function<void(const OneClickResult&)> initDone;
};

// setUp configures the SDK in a fixed order, and a second call adds nothing. A failed init is
// retried after initRetryPause, up to initAttempts tries in all. With three attempts, for example,
// there is the first init, two failures each followed by a retry, and a third failure that ends
// it: three init calls.
TEST(OneClickLogin, set_up_configures_the_sdk_in_order_and_retries_a_failed_initialisation_within_a_bound) {
  AccountTestKit kit;
  ScriptedOneClickSdk sdk;
  auto oneClick = std::make_shared<OneClickLoginUtils>(kit.loginDeps(), sdk);
  oneClick->setUp();
  oneClick->setUp();
  EXPECT_EQ(sdk.calls,
            (std::vector<std::string>{"create", "processCheck 0", "loading 1", "privacy 0", "clearCache",
                                      "timeout 8", "operatorInfo", "listeners", "init tepmoras"}));
  for (int attempt = 1; attempt < OneClickLoginUtils::initAttempts; ++attempt) {
    sdk.initDone(OneClickResult{1022, "no sim"});
    kit.settle();
    kit.clock.advance(OneClickLoginUtils::initRetryPause);
    kit.settle();
  }
  sdk.initDone(OneClickResult{1022, "no sim"});
  // Twice the pause, so a retry that was still scheduled would have fired and been counted.
  kit.clock.advance(OneClickLoginUtils::initRetryPause * 2);
  kit.settle();
  EXPECT_EQ(std::count(sdk.calls.begin(), sdk.calls.end(), "init tepmoras"),
            OneClickLoginUtils::initAttempts);
}

// Code 1000 sends its token to the flash log-in, or an empty string when there is none, then
// finishes the SDK page. When the service gives no user for that token, the flow also pushes the
// phone page and shows a failure toast. Code 1011 does nothing at all, and 1023 only finishes the
// SDK page.
TEST(OneClickLogin, results_by_code_log_in_fall_back_to_the_phone_page_or_close_the_sdk_page) {
  struct Case {
    OneClickResult result;
    std::optional<UserInfoBean> answer;
    std::vector<std::string> apiCalls;
    std::vector<std::string> sdkCalls;
    std::vector<std::string> pushed;
    std::vector<std::string> toasts;
    bool loggedIn;
  };
  const auto user = AccountTestKit::user("u-1c", "t-1c");
  const std::vector<Case> cases = {
      {{1000, "ok", 0, "", "one-click-token"},
       user,
       {"flash [one-click-token]", "oaid 2", "basic token=t-1c code=u-1c"},
       {"finish"},
       {},
       {},
       true},
      {{1000, "ok", 0, "", std::nullopt},
       user,
       {"flash []", "oaid 2", "basic token=t-1c code=u-1c"},
       {"finish"},
       {},
       {},
       true},
      {{1000, "ok", 0, "", "refused-token"},
       std::nullopt,
       {"flash [refused-token]"},
       {"finish"},
       {"/LoginPhonePage"},
       {"login.flash_login_fail"},
       false},
      {{1011, "cancelled"}, user, {}, {}, {}, {}, false},
      {{1023, "other"}, user, {}, {"finish"}, {}, {}, false},
  };
  for (const auto& c : cases) {
    AccountTestKit kit;
    kit.api.flashLogin = c.answer;
    ScriptedOneClickSdk sdk;
    auto oneClick = std::make_shared<OneClickLoginUtils>(kit.loginDeps(), sdk);
    oneClick->setUp();
    // Clearing the setup calls leaves only what the result handling does.
    sdk.calls.clear();
    sdk.listeners.oneKeyResult(c.result);
    kit.settle();
    EXPECT_EQ(kit.api.calls, c.apiCalls) << c.result.code;
    EXPECT_EQ(sdk.calls, c.sdkCalls) << c.result.code;
    EXPECT_EQ(kit.ui.names("push"), c.pushed) << c.result.code;
    EXPECT_EQ(kit.ui.names("toast"), c.toasts) << c.result.code;
    EXPECT_EQ(kit.controller.state()->isLogin, c.loggedIn) << c.result.code;
  }
}

// A custom button pushes the log-in page at once but finishes the SDK page only 300 ms later on
// the clock. Of the two later buttons, only one more page is pushed and no further finish follows
// within a second.
TEST(OneClickLogin, the_sdk_page_buttons_open_the_log_in_page) {
  AccountTestKit kit;
  ScriptedOneClickSdk sdk;
  auto oneClick = std::make_shared<OneClickLoginUtils>(kit.loginDeps(), sdk);
  oneClick->setUp();
  sdk.calls.clear();
  sdk.listeners.customClick("other_custom_button");
  kit.settle();
  EXPECT_EQ(kit.ui.names("push"), (std::vector<std::string>{"/LoginPage"}));
  EXPECT_TRUE(sdk.calls.empty());
  kit.clock.advance(300ms);
  kit.settle();
  EXPECT_EQ(sdk.calls, (std::vector<std::string>{"finish"}));
  sdk.listeners.customClick("wx_button");
  sdk.listeners.customClick("unknown");
  kit.clock.advance(1s);
  kit.settle();
  EXPECT_EQ(kit.ui.names("push").size(), 2u);
  EXPECT_EQ(sdk.calls.size(), 1u);
}

// With the unavailable SDK, setUp shows nothing and makes no service call.
TEST(OneClickLogin, without_an_sdk_set_up_fails_quietly) {
  AccountTestKit kit;
  UnavailableOneClickSdk sdk;
  auto oneClick = std::make_shared<OneClickLoginUtils>(kit.loginDeps(), sdk);
  oneClick->setUp();
  kit.settle();
  EXPECT_TRUE(kit.ui.calls.empty());
  EXPECT_TRUE(kit.api.calls.empty());
}

// Only a navigation to the configured success address is held. For it the flow checks the session
// with the query's token and user code, which may be absent. After a valid answer the user is
// logged in and a second check follows with the answer's values (t-web, u-web), so a query without
// a user code still logs in. A rejected or unreachable answer holds the page and stays logged out.
// Any other page proceeds with no call, including one that names the success page only in its
// query.
TEST(WebLoginFlow, the_success_page_is_held_and_logs_in_only_when_the_service_knows_its_session) {
  struct Case {
    std::string url;
    SessionCheck answer;
    WebLoginFlow::Navigation navigation;
    std::vector<std::string> calls;
    bool loggedIn;
  };
  BasicUserInfo info;
  info.userCode = "u-web";
  info.nickName = "Web";
  info.accessToken = "t-web";
  const std::string success = "https://login.maker.test/loginSuccess.html";
  const std::vector<Case> cases = {
      {"https://login.maker.test/qr?scene=1",
       SessionCheck::valid(info),
       WebLoginFlow::Navigation::proceed,
       {},
       false},
      {"https://evil.test/?loginSuccess.html&usercode=u&token=t",
       SessionCheck::valid(info),
       WebLoginFlow::Navigation::proceed,
       {},
       false},
      {success + "?usercode=u-web&token=t-web",
       SessionCheck::valid(info),
       WebLoginFlow::Navigation::hold,
       {"basic token=t-web code=u-web", "basic token=t-web code=u-web"},
       true},
      {success + "?token=t-web",
       SessionCheck::valid(info),
       WebLoginFlow::Navigation::hold,
       {"basic token=t-web code=<none>", "basic token=t-web code=u-web"},
       true},
      {success,
       SessionCheck::rejected(),
       WebLoginFlow::Navigation::hold,
       {"basic token=<none> code=<none>"},
       false},
      {success + "?usercode=u&token=bad",
       SessionCheck::unreachable(),
       WebLoginFlow::Navigation::hold,
       {"basic token=bad code=u"},
       false},
  };
  for (const auto& c : cases) {
    AccountTestKit kit;
    kit.api.basic = c.answer;
    auto flow = std::make_shared<WebLoginFlow>(kit.loginDeps(), LoginSuccessAddress(success));
    EXPECT_EQ(flow->onNavigation(c.url), c.navigation) << c.url;
    kit.settle();
    EXPECT_EQ(kit.api.calls, c.calls) << c.url;
    EXPECT_EQ(kit.controller.state()->isLogin, c.loggedIn) << c.url;
    EXPECT_EQ(kit.ui.names("close"),
              c.loggedIn ? std::vector<std::string>{"LoginMacDialog"} : std::vector<std::string>{})
        << c.url;
    if (c.loggedIn) {
      // The stored user name comes from the service's nickName, which the query never carries.
      EXPECT_EQ(kit.controller.state()->userInfo->userName, "Web");
    }
  }
}

}  // namespace
}  // namespace kestrow::testing
