/*
 * Tests three small providers: AnimationProvider, which combines the stored animations setting
 * with a sleep flag; the version text formatter; and the holder of start-up arguments. The
 * animation tests drive the sleep Notifier by hand and record each value the provider publishes.
 */
#include <gtest/gtest.h>

#include "core/persistence/animation_provider.h"
#include "core/persistence/app_arguments_provider.h"
#include "core/persistence/version_provider.h"
#include "core/runtime/build_info.h"
#include "support/persistence_fixture.h"

namespace kestrow {
namespace {

TEST(AnimationProvider, a_hidden_start_keeps_animations_off_until_the_window_shows) {
  testing::PersistenceFixture fx;
  auto settings = std::make_shared<SettingsService>(fx.start());
  auto sleep = std::make_shared<Notifier<bool>>(true);  // started with --hidden
  AnimationProvider animations(settings, sleep);
  std::vector<bool> published;
  // The expected list below starts with true, so subscribing does not replay the initial false.
  auto subscription = animations.subscribe([&](const auto& on) { published.push_back(*on); });

  EXPECT_FALSE(*animations.state()) << "hidden at start: off even with the setting on";
  sleep->setState(false);       // shown from the tray
  settings->setAlias("Other");  // an unrelated setting publishes nothing
  sleep->setState(true);        // minimised
  sleep->setState(false);       // restored
  // Four sleep changes and one alias change give three values, because the alias change leaves the
  // combined value unchanged.
  EXPECT_EQ(published, (std::vector<bool>{true, false, true}));
}

TEST(AnimationProvider, the_setting_off_keeps_animations_off) {
  testing::PersistenceFixture fx;
  // The key is written straight into the portable file before start(), so the stored off value is
  // read while the window is awake.
  testing::writeFile(fx.portableFile(), R"({"kestrow.ls_enable_animations": false})");
  auto settings = std::make_shared<SettingsService>(fx.start());
  auto sleep = std::make_shared<Notifier<bool>>(false);
  AnimationProvider animations(settings, sleep);
  EXPECT_FALSE(*animations.state());
}

TEST(VersionProvider, version_text_carries_the_build_number_in_parentheses) {
  EXPECT_EQ(VersionProvider::versionText("1.2.3", "45"), "1.2.3 (45)");
  // rfind(prefix, 0) == 0 is a starts-with test, so only the version and the opening parenthesis
  // are fixed.
  EXPECT_EQ(VersionProvider::current().rfind(std::string(buildVersion()) + " (", 0), 0u);
}

TEST(AppArgumentsProvider, is_empty_unless_start_up_hands_the_arguments_over) {
  EXPECT_TRUE(AppArgumentsProvider().state()->empty());
  EXPECT_EQ(*AppArgumentsProvider({"--hidden"}).state(), std::vector<std::string>{"--hidden"});
}

}  // namespace
}  // namespace kestrow
