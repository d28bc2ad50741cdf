#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "bridge/route_table.h"
#include "core/features/account/account_controller.h"
#include "core/features/account/login_phone_flow.h"
#include "core/features/account/persistence_user_store.h"
#include "core/features/account/tarnell_account_api.h"
#include "core/features/account/web_login_flow.h"
#include "core/maker/maker_routes.h"
#include "core/maker/maker_test_support.h"
#include "pages/account/login_mac/web_login_view_model.h"
#include "pages/account/login_phone/login_phone_view_model.h"
#include "pages/account/web_view_kf/web_view_kf_view_model.h"
#include "shell/app_qml.h"
#include "support/fake_ui_port.h"
#include "support/persistence_fixture.h"
#include "support/quick_items.h"
#include "support/run_on.h"

namespace kestrow::testing {
namespace {

// The log-in pages as the app shows them, over the real backend client against the stand-in of the
// maker's service, with the real web view.
class WebLoginPageTest : public ::testing::Test {
 protected:
  WebLoginPageTest() { window.resize(1080, 740); }
  // The views go first, while everything they point at still exists. The core loop is stopped
  // next, in the body, so no posted work runs against the members destroyed after it.
  ~WebLoginPageTest() override {
    views.clear();
    rig.loop.stop();
  }

  // Every flow built here shares the fixture's UI port, client, controller, clock and core-loop
  // executor. Texts come from the app's current translations, the network check follows the rig's
  // online flag, China is always false and both document providers give empty text.
  LoginDeps loginDeps() {
    return LoginDeps{.ui = ui,
                     .api = api,
                     .account = controller,
                     .texts =
                         [](std::string_view key) {
                           return std::string(appQml().settings.currentTranslations()->text(key));
                         },
                     .isNetConnected = [this] { return rig.online.load(); },
                     .isLocalChina = [] { return false; },
                     .documents = {[](bool) { return std::string(); }, [](bool) { return std::string(); }},
                     .clock = rig.clock,
                     .io = rig.loop.context().get_executor()};
  }

  // If the page fails to load, the test fails with the component's error text and null is
  // returned. If the root is not a Quick item, null is returned but the object is still kept in
  // views.
  QQuickItem* open(const char* qml, QObject* vm) {
    QQmlComponent component(&appQml().engine, RouteTable::resource(qml));
    std::unique_ptr<QObject> view(component.createWithInitialProperties(
        {{"parent", QVariant::fromValue(window.contentItem())}, {"vm", QVariant::fromValue(vm)}}));
    EXPECT_TRUE(view) << component.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(view.get());
    if (item) item->setSize(window.size());
    views.push_back(std::move(view));
    return item;
  }

  // The controller's state is read inside the core loop through callSync, not from the GUI thread.
  bool loggedIn() {
    return rig.loop.callSync([&] { return controller.state()->isLogin; });
  }

  // A screenshot is taken only when the variable names a folder. The 300 ms wait lets the window
  // render before the grab, and a save that fails fails the test under the file's name.
  void shoot(const char* name) {
    const auto folder = qEnvironmentVariable("KESTROW_ACCOUNT_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QTest::qWait(300);
    EXPECT_TRUE(window.grabWindow().save(folder + "/" + name)) << name;
  }

  // Order matters: the rig is built first and destroyed last, and each later member is built from
  // those above it.
  BackendRig rig;
  FakeUiPort ui;
  PersistenceFixture fixture;
  std::shared_ptr<PersistenceService> persistence = fixture.start();
  PersistenceUserStore store{*persistence};
  TarnellAccountApi api{rig.base, rig.api, "device-7"};
  AccountController controller{AccountControllerDeps{.store = store,
                                                     .api = api,
                                                     .ui = ui,
                                                     .isNetConnected = [this] { return rig.online.load(); },
                                                     .io = rig.loop.context().get_executor()}};
  QQuickWindow window;
  std::vector<std::unique_ptr<QObject>> views;
};

TEST_F(WebLoginPageTest,
       the_stand_ins_web_log_in_page_logs_in_through_its_success_page_in_the_real_web_view) {
  // The config request runs as a coroutine on the core loop and yields the address of the web
  // log-in page; runOn waits for its result.
  const auto url = runOn<std::string>(rig.loop, [this]() -> boost::asio::awaitable<std::string> {
    auto config = api.requestWxConfigPc();
    co_return co_await std::move(config);
  });
  ASSERT_EQ(url, rig.standin.baseUrl() + "/standin/login.html");
  // The flow treats a navigation to this address as the end of the log-in.
  auto flow = std::make_shared<WebLoginFlow>(
      loginDeps(), LoginSuccessAddress(rig.standin.baseUrl() + "/standin/loginSuccess.html"));
  WebLoginViewModel vm(&rig.loop, flow, nullptr, QString::fromStdString(url));
  auto* page = open("pages/account/login_mac/LoginMacDialog.qml", &vm);
  ASSERT_NE(page, nullptr);
  window.show();

  QQuickItem* webView = nullptr;
  ASSERT_TRUE(waitWithEvents([&] {
    webView = findItem(page, "webView");
    // The address is set before the page has loaded; its title only once it has.
    return webView && !webView->property("loading").toBool() &&
           webView->property("url").toUrl().toString().endsWith("/standin/login.html") &&
           webView->property("title").toString() == QStringLiteral("Stand-in log-in");
  })) << "the stand-in's log-in page did not load";
  // The log-in page was fetched exactly once.
  EXPECT_EQ(rig.standin.count("/standin/login.html"), 1u);
  shoot("login-web-page.png");

  // The person taps the page's log-in link.
  QMetaObject::invokeMethod(webView, "runJavaScript",
                            Q_ARG(QString, "document.getElementById('login').click()"));
  // The click sends the web view towards the success page, which the flow turns into a log-in;
  // this polls the controller until isLogin holds.
  ASSERT_TRUE(waitWithEvents([&] { return loggedIn(); })) << "the success page did not log in";
  const auto user = persistence->getUserInfo();
  ASSERT_TRUE(user.has_value());
  EXPECT_EQ(user->userCode, "standin-user");
  // Exactly one close request, for the dialog itself.
  EXPECT_EQ(rig.loop.callSync([&] { return ui.names("close"); }), std::vector<std::string>{"LoginMacDialog"});
  // The success page itself, whose address carries the token, was never fetched.
  EXPECT_EQ(rig.standin.count("/standin/loginSuccess.html"), 0u);
}

TEST_F(WebLoginPageTest, the_phone_log_in_page_counts_down_after_a_code_was_sent) {
  auto flow = std::make_shared<LoginPhoneFlow>(loginDeps());
  LoginPhoneViewModel vm(&rig.loop, flow, nullptr);
  auto* page = open("pages/account/login_phone/LoginPhonePage.qml", &vm);
  ASSERT_NE(page, nullptr);
  window.show();
  // Waiting for the first label shows the view model has taken its text before the phone number is
  // entered.
  ASSERT_TRUE(waitWithEvents([&] { return vm.codeLabel() == "Send verification code"; }));

  auto* phone = findItem(page, "phoneField");
  ASSERT_NE(phone, nullptr);
  phone->setProperty("text", "13800138000");
  // The number is read back from the field, so the code is sent with what the view holds.
  vm.sendCode(phone->property("text").toString());
  ASSERT_TRUE(waitWithEvents([&] { return vm.counting(); }));
  EXPECT_EQ(vm.codeLabel(), QStringLiteral("（59）s"));
  EXPECT_EQ(rig.standin.count(makerRoutes::getSmsCode), 1u);
  // The flow is disposed on the core loop before the fixture tears down.
  rig.loop.callSync([&] { flow->dispose(); });
}

}  // namespace
}  // namespace kestrow::testing
