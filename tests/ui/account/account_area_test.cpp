/*
 * Qt Quick tests of the account area and the log-in pages. They are driven through view models
 * over a real AccountController, a persisted user store and a fake account API. The fixture starts
 * the core loop, registers the account pages with the navigator and records each requested dialog
 * id so a test can answer it. open builds a QML page around a view model, and the views are kept
 * until cleared. shoot saves a screenshot only when KESTROW_ACCOUNT_SCREENSHOTS names a folder.
 */
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <boost/asio/io_context.hpp>
#include <memory>

#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "core/account/fake_account_api.h"
#include "core/features/account/account_controller.h"
#include "core/features/account/login_page_flow.h"
#include "core/features/account/login_phone_flow.h"
#include "core/features/account/persistence_user_store.h"
#include "core/persistence/preference_keys.h"
#include "core/runtime/core_loop.h"
#include "pages/account/account_area/account_area_view_model.h"
#include "pages/account/account_pages.h"
#include "pages/account/login/login_page_view_model.h"
#include "pages/account/login_phone/login_phone_view_model.h"
#include "shell/app_qml.h"
#include "support/fake_ui_port.h"
#include "support/persistence_fixture.h"
#include "support/quick_items.h"

namespace kestrow::testing {
namespace {

// The account in the settings and the log-in pages over a real controller and stored user, with a
// scripted account service.
class AccountUiTest : public ::testing::Test {
 protected:
  AccountUiTest() {
    // The loop runs from the start, so callSync and the work the view models hand to it can
    // complete during each test.
    loop.start();
    registerAccountPages(routes, AccountPagesDeps{&loop, &navigator, nullptr});
    QObject::connect(&navigator, &Navigator::dialogRequested,
                     [this](int id, const QUrl&, const QVariantMap&) { dialogs.push_back(id); });
    window.resize(1080, 740);
  }
  ~AccountUiTest() override {
    // QML views are destroyed before the loop stops.
    views.clear();
    loop.stop();
  }

  LoginDeps loginDeps() {
    return LoginDeps{.ui = ui,
                     .api = api,
                     .account = controller,
                     .texts =
                         [](std::string_view key) {
                           // Texts come from the app's current translations, so a test can wait
                           // for the same label the page shows, such as "Send verification code".
                           return std::string(appQml().settings.currentTranslations()->text(key));
                         },
                     .isNetConnected = [] { return true; },
                     .isLocalChina = [] { return false; },
                     .documents = {[](bool) { return std::string(); }, [](bool) { return std::string(); }},
                     .clock = clock,
                     .io = loop.context().get_executor()};
  }

  QQuickItem* open(const char* qml, QObject* vm) {
    QQmlComponent component(&appQml().engine, RouteTable::resource(qml));
    // parent and vm are set as initial properties, so the page's bindings see the view model as
    // soon as the page is created.
    std::unique_ptr<QObject> view(component.createWithInitialProperties(
        {{"parent", QVariant::fromValue(window.contentItem())}, {"vm", QVariant::fromValue(vm)}}));
    EXPECT_TRUE(view) << component.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(view.get());
    if (item) item->setSize(window.size());
    views.push_back(std::move(view));
    return item;
  }

  void shoot(const char* name) {
    const auto folder = qEnvironmentVariable("KESTROW_ACCOUNT_SCREENSHOTS");
    if (folder.isEmpty()) return;
    // The short wait lets pending layout and rendering settle before the window is grabbed.
    QTest::qWait(300);
    EXPECT_TRUE(window.grabWindow().save(folder + "/" + name)) << name;
  }

  CoreLoop loop;
  FakeClock clock;
  PersistenceFixture fixture;
  // persistence is initialised from fixture, which is declared just above it. store and the
  // controller below depend on it, so the order of these members matters.
  std::shared_ptr<PersistenceService> persistence = fixture.start();
  PersistenceUserStore store{*persistence};
  FakeAccountApi api;
  FakeUiPort ui;
  UnavailableWeChatSdk wechat;
  UnavailableAppleSignIn apple;
  AccountController controller{AccountControllerDeps{.store = store,
                                                     .api = api,
                                                     .ui = ui,
                                                     .isNetConnected = [] { return true; },
                                                     .io = loop.context().get_executor()}};
  RouteTable routes;
  Navigator navigator{routes};
  std::vector<int> dialogs;
  QQuickWindow window;
  std::vector<std::unique_ptr<QObject>> views;
};

TEST_F(AccountUiTest, signing_out_asks_first_and_only_a_confirmation_removes_the_stored_user) {
  UserInfoBean user;
  user.userCode = "u-1";
  user.nickName = "Mo";
  user.accessToken = "t-1";
  loop.callSync([&] { controller.updateUserInfo(user); });
  AccountAreaViewModel area(loop, controller, &navigator);
  ASSERT_TRUE(waitWithEvents([&] { return area.isLogin(); }));
  EXPECT_EQ(area.displayName(), "Mo");

  struct Case {
    QVariant answer;
    bool staysLoggedIn;
  };
  // The cases run in turn: a null answer as from a dismissed dialog, then false, then true. Only
  // the last should end the login and clear the stored userInfo key.
  for (const auto& c : {Case{QVariant(), true}, Case{QVariant(false), true}, Case{QVariant(true), false}}) {
    dialogs.clear();
    area.logout();
    ASSERT_EQ(dialogs.size(), 1u);
    // dialogs was cleared before logout, so its front is the one dialog this round requested.
    navigator.answerDialog(dialogs.front(), c.answer);
    QTest::qWait(50);
    // An empty callSync returns only after the work queued earlier on the loop has run, so the
    // checks below see the answer's effect.
    loop.callSync([] {});
    ASSERT_TRUE(waitWithEvents([&] { return area.isLogin() == c.staysLoggedIn; }))
        << c.answer.toString().toStdString();
    EXPECT_EQ(fixture.credentials->read(PreferenceKeys::userInfo).has_value(), c.staysLoggedIn);
  }
  // The fake API recorded no calls, so signing out here stays local.
  EXPECT_TRUE(api.calls.empty());
}

TEST_F(AccountUiTest, the_log_in_pages_show_their_controls) {
  auto phoneFlow = std::make_shared<LoginPhoneFlow>(loginDeps());
  LoginPhoneViewModel phoneVm(&loop, phoneFlow, &navigator);
  auto* phonePage = open("pages/account/login_phone/LoginPhonePage.qml", &phoneVm);
  ASSERT_NE(phonePage, nullptr);
  window.show();
  // Waiting for the translated label confirms the page is bound to its flow before its controls
  // are looked up.
  ASSERT_TRUE(waitWithEvents([&] { return phoneVm.codeLabel() == "Send verification code"; }));
  for (const char* name : {"phoneField", "codeField", "sendCodeButton", "signInButton", "otherLoginLink"}) {
    EXPECT_NE(findItem(phonePage, name), nullptr) << name;
  }
  shoot("login-phone-page.png");
  views.clear();

  // With UnavailableAppleSignIn passed in, the page is expected to neither show nor enable the
  // Apple button.
  auto loginFlow = std::make_shared<LoginPageFlow>(loginDeps(), wechat, apple, false);
  LoginPageViewModel loginVm(&loop, loginFlow);
  auto* loginPage = open("pages/account/login/LoginPage.qml", &loginVm);
  ASSERT_NE(loginPage, nullptr);
  auto* appleButton = findItem(loginPage, "appleButton");
  ASSERT_NE(appleButton, nullptr);
  // Neither seen nor tapped, and no empty gap where it would stand.
  EXPECT_FALSE(appleButton->isEnabled());
  EXPECT_FALSE(appleButton->isVisible());
  EXPECT_NE(findItem(loginPage, "wechatButton"), nullptr);
  shoot("login-page.png");
  views.clear();
  // The phone flow is disposed on the loop thread before the fixture is torn down.
  loop.callSync([&] { phoneFlow->dispose(); });
}

}  // namespace
}  // namespace kestrow::testing
