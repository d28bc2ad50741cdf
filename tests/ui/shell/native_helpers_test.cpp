/*
 * Wires NativeHelpers to a launcher that records opened URLs, a window port that does nothing, an
 * auto-start helper under the temp directory, a tray helper, and Configs loaded from the maker
 * config with its static content host replaced. setConfigs gets the config and three callbacks:
 * the current language, read from the fixture's language field, one that returns no value, and one
 * that returns "Linux". The tests check which feedback and policy addresses come out for each
 * language, and that nothing opens once the config is cleared.
 */
#include "shell/native/native_helpers.h"

#include <gtest/gtest.h>

#include <QDir>

namespace kestrow {
namespace {

struct RecordingLauncher : DesktopLauncher {
  std::vector<QUrl> opened;
  bool openUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
  // showItems reports success every time, so only openUrl calls are recorded.
  void showItems(const QStringList&, std::function<void(bool)> done) override { done(true); }
};

struct NoWindow : NativeWindowPort {
  void show() override {}
  void hide() override {}
  void focus() override {}
  void minimize() override {}
};

struct Fixture {
  RecordingLauncher launcher;
  FileOpener files{launcher};
  AutoStartHelper autoStart{std::filesystem::temp_directory_path() / "kestrow_native_helpers_test", "a.b",
                            "A", "/usr/bin/a"};
  NoWindow window;
  WindowHelper windowHelper{window, [] { return false; }};
  TrayHelper tray;
  NativeHelpers native{files, autoStart, windowHelper, tray, QDir::tempPath()};
  Configs configs{[] {
    auto maker = MakerConfig::load(MakerConfig::defaultPath());
    maker.staticContentHost = "https://static.test";
    return maker;
  }()};
  std::string language = "en";

  Fixture() {
    configs.init("G-1", "1.2.3");
    // The language callback captures this, so changing f.language later changes the pages without
    // calling setConfigs again.
    native.setConfigs(&configs, {[this] { return language; }, [] { return std::nullopt; },
                                 [] { return std::optional<std::string>("Linux"); }});
  }
};

TEST(NativeHelpers, feedback_opens_the_page_of_the_users_language) {
  Fixture f;
  EXPECT_TRUE(f.native.feedbackSuggestion());
  f.language = "zh";
  EXPECT_TRUE(f.native.feedbackSuggestion());
  ASSERT_EQ(f.launcher.opened.size(), 2u);
  // "en" gets the abroad feedback page with ProductId=2000 and nothing after it.
  EXPECT_EQ(f.launcher.opened[0].toString(),
            "https://static.test/common/User_feedback_abroad.html?ProductId=2000");
  EXPECT_TRUE(f.launcher.opened[1].toString().startsWith(
      "https://static.test/common/User_feedback.html?ProductId=2000"))
      << f.launcher.opened[1].toString().toStdString();
  // For "zh" the page is User_feedback.html, and it carries UserCode=null.
  EXPECT_TRUE(f.launcher.opened[1].toString().contains("UserCode=null"));
}

TEST(NativeHelpers, policy_pages_follow_the_language) {
  Fixture f;
  const auto international = f.native.privacyPolicyUrl();
  f.language = "zh";
  EXPECT_NE(f.native.privacyPolicyUrl(), international);
  // Once the language is "zh", the policy and agreement addresses match Configs' own urlYszc(true)
  // and urlYhxy(true).
  EXPECT_EQ(f.native.privacyPolicyUrl().toStdString(), f.configs.urlYszc(true));
  EXPECT_EQ(f.native.userAgreementUrl().toStdString(), f.configs.urlYhxy(true));
}

TEST(NativeHelpers, without_configuration_no_page_opens) {
  Fixture f;
  // A null config and empty callbacks: feedback reports failure, the policy address is empty and
  // the launcher opens nothing.
  f.native.setConfigs(nullptr, {});
  EXPECT_FALSE(f.native.feedbackSuggestion());
  EXPECT_TRUE(f.native.privacyPolicyUrl().isEmpty());
  EXPECT_TRUE(f.launcher.opened.empty());
}

}  // namespace
}  // namespace kestrow
