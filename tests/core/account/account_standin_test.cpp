#include <gtest/gtest.h>

#include "core/features/account/account_controller.h"
#include "core/features/account/account_routes.h"
#include "core/features/account/login_page_flow.h"
#include "core/features/account/login_phone_flow.h"
#include "core/features/account/persistence_user_store.h"
#include "core/features/account/tarnell_account_api.h"
#include "core/features/account/web_login_flow.h"
#include "core/maker/maker_routes.h"
#include "core/maker/maker_test_support.h"
#include "core/persistence/preference_keys.h"
#include "support/fake_ui_port.h"
#include "support/persistence_fixture.h"
#include "support/run_on.h"

namespace kestrow::testing {
namespace {

using standin::Reply;

// The account flows of the app over the real backend client, against the stand-in of the maker's
// service on 127.0.0.1.
class AccountStandinTest : public ::testing::Test {
 protected:
  // The destructor body runs before any member is destroyed, so the loop stops while the
  // controller and flows it serves still exist.
  ~AccountStandinTest() override { rig.loop.stop(); }

  void logIn(const std::string& token) {
    UserInfoBean user;
    user.userCode = "standin-user";
    user.accessToken = token;
    // The update runs on the loop thread, where the controller's other work runs.
    rig.loop.callSync([&] { controller.updateUserInfo(user); });
  }

  // Runs one session check to its end (the dialog included).
  void refresh() {
    // runOn returns once the coroutine has finished on the loop, dialog included.
    runOn<void>(rig.loop, [this]() -> boost::asio::awaitable<void> {
      auto check = controller.refreshSession();
      co_await std::move(check);
    });
  }

  bool loggedIn() {
    return rig.loop.callSync([&] { return controller.state()->isLogin; });
  }

  // texts returns its key unchanged, so toasts show keys such as "supplement.noNet"; the documents
  // give empty text and the region is never China.
  LoginDeps loginDeps() {
    return LoginDeps{.ui = ui,
                     .api = api,
                     .account = controller,
                     .texts = [](std::string_view key) { return std::string(key); },
                     .isNetConnected = [this] { return rig.online.load(); },
                     .isLocalChina = [] { return false; },
                     .documents = {[](bool) { return std::string(); }, [](bool) { return std::string(); }},
                     .clock = rig.clock,
                     .io = rig.loop.context().get_executor()};
  }

  BackendRig rig;
  FakeUiPort ui;
  PersistenceFixture fixture;
  std::shared_ptr<PersistenceService> persistence = fixture.start();
  PersistenceUserStore store{*persistence};
  // "device-7" is the device id the tests later find in the request body as imei.
  TarnellAccountApi api{rig.base, rig.api, "device-7"};
  AccountController controller{AccountControllerDeps{.store = store,
                                                     .api = api,
                                                     .ui = ui,
                                                     .isNetConnected = [this] { return rig.online.load(); },
                                                     .io = rig.loop.context().get_executor()}};
};

TEST_F(AccountStandinTest, refresh_outcomes_only_a_refusal_by_the_service_ends_the_session) {
  struct Case {
    std::string name;
    std::string token;
    std::vector<Reply> script;
    bool online;
    nlohmann::json dialogAnswer;
    bool staysLoggedIn;
    std::size_t requests;
    std::vector<std::string> pushed;
  };
  Reply serverError;
  serverError.status = 500;
  serverError.body = "oops";
  Reply notAnEnvelope;
  notAnEnvelope.body = "<html>maintenance</html>";
  notAnEnvelope.contentType = "text/html";
  const std::vector<Case> cases = {
      {"accepted", "standin-token", {}, true, nullptr, true, 1, {}},
      {"refused, cancelled", "expired-token", {}, true, nullptr, false, 1, {}},
      {"refused, sign in again", "expired-token", {}, true, true, false, 1, {"LoginMacDialog"}},
      {"refused while offline", "expired-token", {}, false, nullptr, true, 0, {}},
      {"no answer", "standin-token", {Reply::dropped()}, true, nullptr, true, 1, {}},
      {"server error", "standin-token", {serverError}, true, nullptr, true, 1, {}},
      {"not an envelope", "standin-token", {notAnEnvelope}, true, nullptr, true, 1, {}},
      {"success without a user", "standin-token", {Reply::envelope(nullptr)}, true, nullptr, true, 1, {}},
  };
  std::size_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The network is up while logging in and set to the case's value only for the check.
    rig.online = true;
    logIn(c.token);
    if (!c.script.empty()) rig.standin.script(makerRoutes::basicUserInfo, c.script);
    rig.online = c.online;
    // Clearing the recorded calls and queuing the answer happen on the loop thread, which the
    // flows also use.
    rig.loop.callSync([&] {
      ui.calls.clear();
      ui.answers = {c.dialogAnswer};
    });
    refresh();
    EXPECT_EQ(loggedIn(), c.staysLoggedIn);
    EXPECT_EQ(fixture.credentials->read(PreferenceKeys::userInfo).has_value(), c.staysLoggedIn);
    const auto requests = rig.standin.requests(makerRoutes::basicUserInfo);
    // Offline no request is sent at all, so this case adds zero.
    ASSERT_EQ(requests.size(), seen + c.requests);
    if (c.requests) {
      const auto& sent = requests.back();
      // The token travels as a Bearer header; the body carries only the device id.
      EXPECT_EQ(sent.header("Authorization"), "Bearer " + c.token);
      // The token and the user's code travel only in the header.
      EXPECT_EQ(sent.body.find(c.token), std::string::npos);
      EXPECT_EQ(sent.body.find("standin-user"), std::string::npos);
      EXPECT_EQ(sent.json().value("imei", ""), "device-7");
    }
    seen = requests.size();
    const auto pushed = rig.loop.callSync([&] { return ui.names("push"); });
    EXPECT_EQ(pushed, c.pushed);
    if (!c.pushed.empty()) {
      const auto args = rig.loop.callSync([&] { return ui.calls.back().args; });
      EXPECT_EQ(args.value("url", ""), rig.standin.baseUrl() + "/standin/login.html");
    }
  }
}

TEST_F(AccountStandinTest, the_web_log_in_success_page_logs_in_the_user_the_service_names) {
  // Only navigations to this exact address count as a successful web log-in.
  auto flow = std::make_shared<WebLoginFlow>(
      loginDeps(), LoginSuccessAddress(rig.standin.baseUrl() + "/standin/loginSuccess.html"));
  // A look-alike address logs nobody in and sends nothing.
  EXPECT_EQ(rig.loop.callSync([&] {
    // Same path and query on another port: the flow lets it proceed and logs nobody in.
    return flow->onNavigation("http://127.0.0.1:1/standin/loginSuccess.html?usercode=x&token=standin-token");
  }),
            WebLoginFlow::Navigation::proceed);
  // The real address is held, and the user and token in its query are logged in.
  EXPECT_EQ(rig.loop.callSync([&] {
    return flow->onNavigation(rig.standin.baseUrl() +
                              "/standin/loginSuccess.html?usercode=standin-user&token=standin-token");
  }),
            WebLoginFlow::Navigation::hold);
  // The log-in, then the session check it starts.
  rig.standin.waitForRequests(makerRoutes::basicUserInfo, 2);
  EXPECT_TRUE(rig.loop.callSync([&] { return ui.names("close"); }) ==
              std::vector<std::string>{"LoginMacDialog"});
  EXPECT_TRUE(loggedIn());
  const auto user = persistence->getUserInfo();
  ASSERT_TRUE(user.has_value());
  EXPECT_EQ(user->userCode, "standin-user");
  EXPECT_EQ(user->accessToken, "standin-token");
}

TEST_F(AccountStandinTest, the_phone_log_in_sends_the_number_encoded_and_logs_in) {
  auto flow = std::make_shared<LoginPhoneFlow>(loginDeps());
  // Consent is toggled between sending the code and logging in, as the page requires of the
  // person.
  runOn<void>(rig.loop, [&]() -> boost::asio::awaitable<void> {
    auto send = flow->runSendCode("13800138000");
    co_await std::move(send);
    flow->toggleConsent();
    auto login = flow->runLogin("13800138000", "123456");
    co_await std::move(login);
  });
  const auto codeRequests = rig.standin.requests(makerRoutes::getSmsCode);
  ASSERT_EQ(codeRequests.size(), 1u);
  // The number is sent encoded, not as typed.
  EXPECT_EQ(codeRequests[0].json().value("mobile", ""), "MTM4MDAxMzgwMDA=");
  EXPECT_EQ(codeRequests[0].json().value("sendReason", 0), 3);
  const auto loginRequests = rig.standin.requests(makerRoutes::smsLogin);
  ASSERT_EQ(loginRequests.size(), 1u);
  EXPECT_EQ(loginRequests[0].json().value("valCode", ""), "123456");
  EXPECT_TRUE(loggedIn());
  EXPECT_EQ(rig.loop.callSync([&] { return ui.names("close"); }),
            std::vector<std::string>{"/LoginPhonePage"});
  // The resend countdown is still running after the log-in; dispose on the loop ends it.
  EXPECT_TRUE(rig.loop.callSync([&] { return flow->state()->counting; }));
  rig.loop.callSync([&] { flow->dispose(); });
}

// Each case scripts one failing reply for both the code request and the web log-in page request. A
// failure without an answer shows the screen's own toast and stops no countdown; the service's
// refusal is shown by the transport instead, in rig.output.
TEST_F(AccountStandinTest, a_code_request_or_web_log_in_the_service_never_answers_tells_the_person) {
  struct Case {
    std::string name;
    Reply reply;
    std::vector<std::string> toasts;  // of the screen
    std::vector<std::string> serviceToasts;
  };
  Reply serverError;
  serverError.status = 500;
  serverError.body = "oops";
  const std::vector<Case> cases = {
      {"connection closed without an answer", Reply::dropped(), {"supplement.noNet"}, {}},
      {"server error", serverError, {"supplement.noNet"}, {}},
      {"not an envelope", Reply{.body = "<html>"}, {"supplement.noNet"}, {}},
      // The service's own refusal is shown by the transport, not hidden under a second toast.
      {"refused with a message",
       Reply::envelope(nullptr, 500, false, "Too many codes"),
       {},
       {"Too many codes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rig.standin.script(makerRoutes::getSmsCode, {c.reply});
    rig.standin.script(makerRoutes::wxConfigPc, {c.reply});
    // rig.output keeps every toast of the run, so only those after this count belong to the case.
    const auto serviceToastsBefore = rig.output.allToasts().size();
    auto phone = std::make_shared<LoginPhoneFlow>(loginDeps());
    runOn<void>(rig.loop, [&]() -> boost::asio::awaitable<void> {
      auto send = phone->runSendCode("13800138000");
      co_await std::move(send);
    });
    EXPECT_EQ(rig.loop.callSync([&] { return ui.names("toast"); }), c.toasts);
    EXPECT_FALSE(rig.loop.callSync([&] { return phone->state()->counting; }));
    const auto serviceToasts = rig.output.allToasts();
    EXPECT_EQ(std::vector<std::string>(serviceToasts.begin() + serviceToastsBefore, serviceToasts.end()),
              c.serviceToasts);
    rig.loop.callSync([&] {
      phone->dispose();
      ui.calls.clear();
    });

    // The WeChat log-in without the platform's SDK asks the service for its web log-in page.
    if (c.toasts.empty()) continue;
    UnavailableWeChatSdk wechat;
    UnavailableAppleSignIn apple;
    auto page = std::make_shared<LoginPageFlow>(loginDeps(), wechat, apple, false);
    runOn<void>(rig.loop, [&]() -> boost::asio::awaitable<void> {
      page->toggleConsent();
      auto login = page->runWechatLogin();
      co_await std::move(login);
    });
    EXPECT_EQ(rig.loop.callSync([&] { return ui.names("toast"); }), c.toasts);
    EXPECT_TRUE(rig.loop.callSync([&] { return ui.names("push"); }).empty());
    rig.loop.callSync([&] { ui.calls.clear(); });
  }
  // One code request per case, so no flow sent its request twice.
  EXPECT_EQ(rig.standin.count(makerRoutes::getSmsCode), cases.size());
}

}  // namespace
}  // namespace kestrow::testing
