#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <boost/asio/io_context.hpp>
#include <memory>

#include "bridge/route_table.h"
#include "core/account/fake_account_api.h"
#include "core/features/account/account_controller.h"
#include "core/features/account/persistence_user_store.h"
#include "core/features/account/web_login_flow.h"
#include "core/runtime/core_loop.h"
#include "pages/account/login_mac/web_login_view_model.h"
#include "shell/app_qml.h"
#include "support/fake_ui_port.h"
#include "support/persistence_fixture.h"
#include "support/quick_items.h"

namespace kestrow::testing {
namespace {

// A page of the web log-in whose address itself mentions the success page, with a link to the real
// success page that the page follows on its own once loaded.
QString logInPage(const std::string& success) {
  const auto html =
      "<html><body><p>loginSuccess.html?usercode=intruder&token=intruder</p>"
      "<a id='login' href='" +
      success +
      "?usercode=u-web&token=t-web'>Log in</a>"
      "<script>setTimeout(function(){document.getElementById('login').click()},100)</script>"
      "</body></html>";
  return QStringLiteral("data:text/html;charset=utf-8,") +
         QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(html)));
}

// LoginMacDialog in the real web view: the success detection decides each of its navigations.
TEST(WebLoginView, the_success_page_reached_in_the_real_web_view_logs_in_and_is_never_loaded) {
  CoreLoop loop;
  loop.start();
  PersistenceFixture fixture;
  auto persistence = fixture.start();
  PersistenceUserStore store(*persistence);
  FakeAccountApi api;
  BasicUserInfo info;
  info.userCode = "u-web";
  info.nickName = "Web";
  info.accessToken = "t-web";
  api.basic = SessionCheck::valid(info);
  FakeUiPort ui;
  FakeClock clock;
  AccountController controller(AccountControllerDeps{.store = store,
                                                     .api = api,
                                                     .ui = ui,
                                                     .isNetConnected = [] { return true; },
                                                     .io = loop.context().get_executor()});
  // Nothing listens on port 9 of this machine: had the web view loaded the success page, it would fail.
  const std::string success = "http://127.0.0.1:9/standin/loginSuccess.html";
  auto flow = std::make_shared<WebLoginFlow>(
      LoginDeps{.ui = ui,
                .api = api,
                .account = controller,
                .texts = [](std::string_view key) { return std::string(key); },
                .isNetConnected = [] { return true; },
                .isLocalChina = [] { return false; },
                .documents = {[](bool) { return std::string(); }, [](bool) { return std::string(); }},
                .clock = clock,
                .io = loop.context().get_executor()},
      LoginSuccessAddress(success));
  {
    WebLoginViewModel vm(&loop, flow, nullptr, logInPage(success));
    QQuickWindow window;
    window.resize(1080, 740);
    QQmlComponent component(&appQml().engine,
                            RouteTable::resource("pages/account/login_mac/LoginMacDialog.qml"));
    std::unique_ptr<QObject> view(component.createWithInitialProperties(
        {{"parent", QVariant::fromValue(window.contentItem())}, {"vm", QVariant::fromValue(&vm)}}));
    ASSERT_TRUE(view) << component.errorString().toStdString();
    window.show();

    ASSERT_TRUE(waitWithEvents([&] { return loop.callSync([&] { return controller.state()->isLogin; }); }))
        << "the success page did not log in";
    auto* webView = findItem(qobject_cast<QQuickItem*>(view.get()), "webView");
    ASSERT_NE(webView, nullptr);
    // The web view stayed on the log-in page: the success page (with the token in its address) was held.
    EXPECT_TRUE(webView->property("url").toUrl().toString().startsWith("data:"));
    view.reset();
  }
  const auto calls = loop.callSync([&] { return api.calls; });
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "basic token=t-web code=u-web");
  EXPECT_EQ(loop.callSync([&] { return ui.names("close"); }), std::vector<std::string>{"LoginMacDialog"});
  const auto user = persistence->getUserInfo();
  ASSERT_TRUE(user.has_value());
  EXPECT_EQ(user->userName, "Web");
  loop.stop();
}

}  // namespace
}  // namespace kestrow::testing
