#include "core/features/splash/splash_controller.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "core/support/fake_ui_port.h"

namespace kestrow {
namespace {

struct MemoryConsent : ConsentStore {
  bool agreed = false;
  bool isAgreed() const override { return agreed; }
  void setAgreed() override { agreed = true; }
};

struct SplashRun {
  testing::FakeUiPort ui;
  MemoryConsent consent;
  int configured = 0;
  bool failConfig = false;

  std::chrono::steady_clock::duration run() {
    boost::asio::io_context io;
    SplashController splash(ui, consent, [this]() -> boost::asio::awaitable<void> {
      ++configured;
      if (failConfig) throw std::runtime_error("no workers");
      co_return;
    });
    const auto start = std::chrono::steady_clock::now();
    boost::asio::co_spawn(io, splash.run(), boost::asio::detached);
    io.run();
    return std::chrono::steady_clock::now() - start;
  }
};

TEST(SplashPage, first_start_asks_for_consent_and_goes_home_without_the_pause) {
  SplashRun r;
  r.ui.answers = {true};
  auto took = r.run();
  EXPECT_EQ(r.ui.names("dialog"), std::vector<std::string>{"AgreementDialog"});
  EXPECT_TRUE(r.consent.agreed);
  EXPECT_EQ(r.configured, 1);
  EXPECT_EQ(r.ui.names("replace"), std::vector<std::string>{"/HomePage"});
  EXPECT_LT(took, std::chrono::milliseconds(900));
}

TEST(SplashPage, later_start_shows_no_dialog_and_waits_a_second) {
  SplashRun r;
  r.consent.agreed = true;
  auto took = r.run();
  EXPECT_TRUE(r.ui.names("dialog").empty());
  EXPECT_GE(took, std::chrono::milliseconds(1000));
  EXPECT_EQ(r.ui.names("replace"), std::vector<std::string>{"/HomePage"});
}

TEST(SplashPage, declining_then_reading_again_loops_until_agreed) {
  SplashRun r;
  r.ui.answers = {false, true, false, true, true};
  r.run();
  const std::vector<std::string> expected = {"AgreementDialog", "AgreementEnsureDialog", "AgreementDialog",
                                             "AgreementEnsureDialog", "AgreementDialog"};
  EXPECT_EQ(r.ui.names("dialog"), expected);
  EXPECT_EQ(r.configured, 1);
}

TEST(SplashPage, declining_twice_starts_nothing_and_quits) {
  SplashRun r;
  r.ui.answers = {false, false};
  r.run();
  EXPECT_EQ(r.configured, 0);
  EXPECT_FALSE(r.consent.agreed);
  EXPECT_TRUE(r.ui.names("replace").empty());
  EXPECT_EQ(r.ui.names("quit"), std::vector<std::string>{"0"});
}

TEST(SplashPage, failing_configuration_is_shown_and_the_home_page_still_follows) {
  SplashRun r;
  r.ui.answers = {true};
  r.failConfig = true;
  r.run();
  EXPECT_EQ(r.ui.names("toast"), std::vector<std::string>{"no workers"});
  EXPECT_EQ(r.ui.names("replace"), std::vector<std::string>{"/HomePage"});
}

}  // namespace
}  // namespace kestrow
