#pragma once

#include <boost/asio/io_context.hpp>
#include <memory>
#include <string>

#include "core/features/account/account_controller.h"
#include "core/features/account/login_ports.h"
#include "core/features/account/persistence_user_store.h"
#include "fake_account_api.h"
#include "support/fake_ui_port.h"
#include "support/persistence_fixture.h"

namespace kestrow::testing {

// One account controller over a real persistence service (temporary files, in-memory credential
// store), a scripted account service and a recording user interface, all driven on the test's own
// thread: `settle()` runs what is ready, `clock.advance()` moves time.
class AccountTestKit {
 public:
  AccountTestKit() : persistence(fixture.start()), userStore(*persistence) {}

  // Runs every handler that is ready now, and those they make ready.
  void settle() {
    io.restart();
    while (io.poll() > 0) io.restart();
  }

  LoginDeps loginDeps() {
    return LoginDeps{
        .ui = ui,
        .api = api,
        .account = controller,
        .texts = [](std::string_view key) { return std::string(key); },
        .isNetConnected = [this] { return online; },
        .isLocalChina = [this] { return china; },
        .documents = AccountDocuments{.userAgreement =
                                          [](bool zh) {
                                            return std::string(zh ? "https://docs.test/zh/agreement"
                                                                  : "https://docs.test/agreement");
                                          },
                                      .privacyPolicy =
                                          [](bool zh) {
                                            return std::string(zh ? "https://docs.test/zh/privacy"
                                                                  : "https://docs.test/privacy");
                                          }},
        .clock = clock,
        .io = io.get_executor()};
  }

  static UserInfoBean user(std::string code, std::string token) {
    UserInfoBean u;
    u.userCode = std::move(code);
    u.accessToken = std::move(token);
    u.nickName = "Nick";
    u.userName = "Nick";
    return u;
  }

  PersistenceFixture fixture;
  std::shared_ptr<PersistenceService> persistence;
  PersistenceUserStore userStore;
  boost::asio::io_context io;
  FakeAccountApi api;
  FakeUiPort ui;
  FakeClock clock;
  bool online = true;
  bool china = false;
  AccountController controller{AccountControllerDeps{.store = userStore,
                                                     .api = api,
                                                     .ui = ui,
                                                     .isNetConnected = [this] { return online; },
                                                     .io = io.get_executor()}};
};

}  // namespace kestrow::testing
