// Accounts as a person uses them: the real program against the stand-in of the maker's account
// service on this machine. Signing in by phone number and SMS code, the account in the settings, the
// session kept over a restart, signing out; and the maker's web log-in page in the real web view.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/maker/maker_routes.h"
#include "kestrow_window.h"
#include "maker_standin.h"
#include "support/temp_dir.h"

namespace kestrow::acceptance {
namespace {

using namespace std::chrono_literals;
using standin::MakerStandin;

class Account : public ::testing::Test {
 protected:
  void SetUp() override {
    // No update notice over the pages (its dialog has a flow of its own).
    auto start = Json::parse(standin.defaultReply(makerRoutes::startConfig).body)["data"];
    start["messageInfos"] = Json::array();
    standin.setDefault(makerRoutes::startConfig, standin::Reply::envelope(start));
    // The shipped maker configuration with the services moved to the stand-in.
    auto config = Json::parse(testing::readFile(KESTROW_MAKER_CONFIG_FILE));
    config["backendHost"] = standin.baseUrl();
    config["actionReportHost"] = standin.baseUrl();
    config["webLoginSuccess"] = standin.baseUrl() + "/standin/loginSuccess.html";
    testing::writeFile(configDir.path() / "maker_config.json", config.dump());
    ::setenv("KESTROW_MAKER_CONFIG", (configDir.path() / "maker_config.json").c_str(), 1);
    window = std::make_unique<KestrowWindow>(KestrowWindow::Options{.name = "Alice"});
  }

  void TearDown() override {
    window.reset();
    ::unsetenv("KESTROW_MAKER_CONFIG");
  }

  // Opens the settings and scrolls the account area into the window.
  void openAccountArea(const std::string& control) {
    if (!window->shows("settingsList")) window->click("settingsButton");
    ASSERT_TRUE(window->waitFor("settingsList")) << window->shownNames();
    ASSERT_TRUE(window->waitFor(control)) << window->shownNames();
    window->reveal("settingsList", control);
  }

  // From the log-in page's other ways, the WeChat log-in.
  void tapWechat() {
    window->click("otherLoginLink");
    ASSERT_TRUE(window->waitFor("wechatButton")) << window->shownNames();
    window->click("wechatButton");
  }

  std::string preferences() { return testing::readFile(window->home() / ".config/kestrow/preferences.json"); }
  std::string credentials() {
    const auto file = window->home() / ".local/share/kestrow/credentials.json";
    return std::filesystem::exists(file) ? testing::readFile(file) : std::string();
  }

  MakerStandin standin;
  testing::TempDir configDir{"kestrow-maker-config"};
  std::unique_ptr<KestrowWindow> window;
};

TEST_F(Account, signing_in_by_sms_code_shows_the_account_keeps_it_over_a_restart_and_signs_out) {
  window->start();
  openAccountArea("loginButton");
  window->shot("signed-out");
  window->click("loginButton");

  ASSERT_TRUE(window->waitFor("phoneField")) << window->shownNames();
  window->click("phoneField");
  window->type("13800138000");
  window->click("sendCodeButton");
  ASSERT_TRUE(standin.waitForRequests(makerRoutes::getSmsCode, 1));
  EXPECT_TRUE(window->waitUntil([&] {
    return window->text("sendCodeButton").find("59") != std::string::npos;
  })) << window->text("sendCodeButton");
  window->click("codeField");
  window->type("123456");
  window->click("consentBox");
  window->shot("phone-and-code");
  window->click("signInButton");

  // The log-in page closes and the settings show who is signed in.
  ASSERT_TRUE(window->waitFor("accountName", "Stand-in")) << window->shownNames();
  EXPECT_TRUE(window->shows("logoutButton"));
  window->shot("signed-in");
  const auto login = standin.requests(makerRoutes::smsLogin);
  ASSERT_EQ(login.size(), 1u);
  EXPECT_EQ(login[0].body.find("13800138000"), std::string::npos) << "the number goes encoded";
  // The session check after the log-in carries the token in the bearer header only.
  ASSERT_TRUE(standin.waitForRequests(makerRoutes::basicUserInfo, 1));
  const auto check = standin.requests(makerRoutes::basicUserInfo).back();
  EXPECT_EQ(check.header("Authorization"), "Bearer standin-token");
  EXPECT_EQ(check.body.find("standin-token"), std::string::npos);

  // The session survives a restart; the user with its token lives in the credential file, not in
  // the preferences.
  window->stop();
  EXPECT_EQ(preferences().find("standin-token"), std::string::npos);
  EXPECT_NE(credentials().find("standin-token"), std::string::npos);
  const auto checksBefore = standin.count(makerRoutes::basicUserInfo);
  window->start();
  openAccountArea("logoutButton");
  EXPECT_TRUE(window->waitFor("accountName", "Stand-in")) << window->shownNames();
  ASSERT_TRUE(standin.waitForRequests(makerRoutes::basicUserInfo, checksBefore + 1));
  // The start's session check carries this installation's identity, not the defaults of a client
  // that was not set up yet (a service that checks the product would end the session).
  const auto atStart = standin.requests(makerRoutes::basicUserInfo)[checksBefore].json();
  EXPECT_EQ(atStart.value("ProductId", 0), 2000) << atStart.dump();
  EXPECT_EQ(atStart.value("ChannelNo", 0), 292027) << atStart.dump();
  EXPECT_EQ(atStart.value("Platform", ""), "MacOS") << atStart.dump();
  EXPECT_GT(atStart.value("InnerVersion", 0), 0) << atStart.dump();
  EXPECT_NE(atStart.value("DeviceId", ""), "") << atStart.dump();

  // Signing out asks first, then forgets the user and tells the service nothing.
  const auto requestsBefore = standin.requests().size();
  window->click("logoutButton");
  ASSERT_TRUE(window->waitFor("confirmButton")) << window->shownNames();
  window->settle();
  window->shot("sign-out-asked");
  window->click("confirmButton");
  ASSERT_TRUE(window->waitFor("loginButton")) << window->shownNames();
  EXPECT_FALSE(window->shows("accountName"));
  window->shot("signed-out-again");
  window->stop();
  EXPECT_EQ(standin.requests().size(), requestsBefore);
  EXPECT_EQ(credentials().find("standin-user"), std::string::npos);
  EXPECT_EQ(credentials().find("standin-token"), std::string::npos);
}

TEST_F(
    Account,
    a_document_opened_from_the_consent_sheet_has_a_titled_bar_whose_progress_ends_though_the_page_cannot_load) {
  window->start();
  openAccountArea("loginButton");
  window->click("loginButton");
  ASSERT_TRUE(window->waitFor("otherLoginLink")) << window->shownNames();
  ASSERT_NO_FATAL_FAILURE(tapWechat());
  ASSERT_TRUE(window->waitFor("confirmButton")) << window->shownNames();
  window->settle();
  window->click("userAgreementLink");

  // The document's address is out of reach here: the engine shows its error page, and the bar
  // stops creeping over it.
  ASSERT_TRUE(window->waitFor("pageTitle", "User Agreement", 30s)) << window->shownNames();
  EXPECT_TRUE(window->shows("appBar"));
  EXPECT_TRUE(window->waitUntil([&] { return window->find("progressFill").width == 0; }, 30s))
      << window->find("progressFill").width;
  window->shot("document");
  // A screen reader reads the document's page alone: not the log-in page nor the consent sheet
  // under it.
  EXPECT_EQ(window->readerFaults(), std::vector<std::string>{});

  // Its back arrow leads back to the consent sheet.
  window->click("backButton");
  EXPECT_TRUE(window->waitFor("confirmButton")) << window->shownNames();
}

TEST_F(Account, the_makers_web_log_in_page_signs_in_in_the_real_web_view) {
  window->start();
  openAccountArea("loginButton");
  window->click("loginButton");
  ASSERT_TRUE(window->waitFor("otherLoginLink")) << window->shownNames();
  ASSERT_NO_FATAL_FAILURE(tapWechat());
  // Without the box ticked the consent sheet asks first.
  ASSERT_TRUE(window->waitUntil([&] { return window->shows("webView") || window->shows("confirmButton"); }))
      << window->shownNames();
  if (window->shows("confirmButton")) {
    window->settle();
    window->shot("consent-sheet");
    window->click("confirmButton");
  }

  // The stand-in's page in the web view; the person follows its log-in link from the keyboard.
  ASSERT_TRUE(window->waitFor("webView", "", 30s)) << window->shownNames();
  ASSERT_TRUE(standin.waitForRequests("/standin/login.html", 1, 30s));
  window->settle();
  // The web view paints the loaded page a few frames later.
  window->waitUntil([] { return false; }, 1500ms);
  window->shot("web-log-in-page");
  ASSERT_TRUE(window->waitUntil(
      [&] {
        if (standin.count(makerRoutes::basicUserInfo) > 0) return true;
        window->click("webView");
        window->key("Tab");
        window->key("Return");
        return standin.waitForRequests(makerRoutes::basicUserInfo, 1, 2s);
      },
      30s))
      << window->shownNames();
  // The success page's token is checked with the service and the page closes; it is never loaded.
  ASSERT_TRUE(window->waitUntil([&] { return !window->shows("webView"); })) << window->shownNames();
  EXPECT_EQ(standin.count("/standin/loginSuccess.html"), 0u);
  EXPECT_EQ(standin.requests(makerRoutes::basicUserInfo).front().header("Authorization"),
            "Bearer standin-token");
  for (int i = 0; i < 3 && !window->shows("settingsList"); ++i) {
    window->key("Escape");
    window->settle();
  }
  openAccountArea("logoutButton");
  EXPECT_TRUE(window->waitFor("accountName", "Stand-in")) << window->shownNames();
  window->shot("signed-in-from-the-web");
}

TEST_F(Account, with_the_service_unreachable_sending_a_code_and_the_wechat_log_in_say_what_failed) {
  // The service takes each request and closes the connection without an answer.
  standin.setDefault(makerRoutes::getSmsCode, standin::Reply::dropped());
  standin.setDefault(makerRoutes::wxConfigPc, standin::Reply::dropped());
  const std::string failed = "Please confirm network connection";
  window->start();
  openAccountArea("loginButton");
  window->click("loginButton");
  ASSERT_TRUE(window->waitFor("phoneField")) << window->shownNames();
  window->click("phoneField");
  window->type("13800138000");
  window->click("sendCodeButton");
  ASSERT_TRUE(standin.waitForRequests(makerRoutes::getSmsCode, 1));
  EXPECT_EQ(window->waitForToast(), failed);
  window->shot("code-request-failed");
  EXPECT_EQ(window->text("sendCodeButton").find("59"), std::string::npos) << "no count-down";
  ASSERT_TRUE(window->waitUntil([&] { return !window->shows("toastText"); })) << window->shownNames();

  ASSERT_NO_FATAL_FAILURE(tapWechat());
  ASSERT_TRUE(window->waitFor("confirmButton")) << window->shownNames();
  window->settle();
  window->click("confirmButton");
  ASSERT_TRUE(standin.waitForRequests(makerRoutes::wxConfigPc, 1));
  EXPECT_EQ(window->waitForToast(), failed);
  window->shot("wechat-log-in-failed");
  EXPECT_FALSE(window->shows("webView"));
  EXPECT_TRUE(window->shows("wechatButton"));
}

}  // namespace
}  // namespace kestrow::acceptance
