/*
 * Checks the helper that writes, inspects and removes a desktop autostart entry, named after the
 * application id, in the autostart folder under a configuration directory. The fixture gives each
 * test its own empty directory and collects the warnings logged by the helper, so tests can assert
 * on exactly which failures were reported. Most tests build the helper with a fixed program path
 * and read the entry back as text. One test builds it from the running program and the
 * environment, and a plain test covers how the directory is chosen from XDG_CONFIG_HOME and HOME.
 */
#include "core/shell/auto_start_helper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/runtime/logger.h"

namespace kestrow {
namespace {

class AutoStart : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name joins the process id and the test name, so parallel test processes and the tests of
    // one run never share a directory.
    _configHome = std::filesystem::temp_directory_path() /
                  ("kestrow_autostart_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(_configHome);
    // Only records from the logger named AutoStartHelper are kept, and the sink id is stored so
    // TearDown can detach the sink.
    _sink = LogRoot::addSink([this](const LogRecord& r) {
      if (r.loggerName == "AutoStartHelper") _warnings.push_back(r.message);
    });
  }
  void TearDown() override {
    LogRoot::removeSink(_sink);
    std::filesystem::remove_all(_configHome);
  }
  AutoStartHelper helper(std::filesystem::path exe = "/opt/kestrow/bin/kestrow") const {
    return AutoStartHelper(_configHome, "com.example.kestrow", "Kestrow", std::move(exe));
  }
  std::string entryText() const {
    // The file name is the application id plus .desktop. If the file is missing, the stream yields
    // nothing and the text is empty.
    std::ifstream in(_configHome / "autostart" / "com.example.kestrow.desktop");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path _configHome;
  std::vector<std::string> _warnings;
  int _sink = 0;
};

TEST_F(AutoStart, enabling_writes_an_autostart_entry_under_the_config_dir) {
  const auto h = helper();
  EXPECT_FALSE(h.isAutoStartEnabled());
  ASSERT_TRUE(h.enableAutoStart(false));
  EXPECT_TRUE(h.isAutoStartEnabled());
  EXPECT_FALSE(h.isAutoStartHidden());
  EXPECT_EQ(entryText(),
            "[Desktop Entry]\nType=Application\nName=Kestrow\nExec=/opt/kestrow/bin/kestrow\nTerminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
}

TEST_F(AutoStart, starting_hidden_adds_the_hidden_flag_and_replaces_the_entry) {
  const auto h = helper();
  ASSERT_TRUE(h.enableAutoStart(true));
  EXPECT_TRUE(h.isAutoStartHidden());
  EXPECT_NE(entryText().find("Exec=/opt/kestrow/bin/kestrow --hidden\n"), std::string::npos);
  // A second enable overwrites the entry rather than adding one, so the flag goes away when
  // starting visible again.
  ASSERT_TRUE(h.enableAutoStart(false));
  EXPECT_FALSE(h.isAutoStartHidden());
}

TEST_F(AutoStart, a_program_path_with_blanks_and_quotes_is_quoted_not_split) {
  const auto h = helper("/home/a b/it's \"my\" $app%/kestrow--hidden");
  ASSERT_TRUE(h.enableAutoStart(false));
  // In the expected text the whole path is in double quotes and each double quote and dollar sign
  // gets two backslashes before it. The percent sign is doubled, while blanks and the apostrophe
  // stay as they are.
  EXPECT_NE(entryText().find(R"(Exec="/home/a b/it's \\"my\\" \\$app%%/kestrow--hidden")"), std::string::npos)
      << entryText();
  EXPECT_FALSE(h.isAutoStartHidden());  // the word inside the path is not the flag
}

TEST_F(AutoStart, disabling_removes_the_entry_and_a_missing_one_is_reported) {
  const auto h = helper();
  ASSERT_TRUE(h.enableAutoStart(true));
  EXPECT_TRUE(h.disableAutoStart());
  EXPECT_FALSE(h.isAutoStartEnabled());
  EXPECT_FALSE(h.isAutoStartHidden());
  // With no entry left, disabling returns false and logs. The vector holds just this one warning,
  // because the earlier calls succeeded without warnings.
  EXPECT_FALSE(h.disableAutoStart());
  EXPECT_EQ(_warnings, std::vector<std::string>{"Could disable auto start"});
}

TEST_F(AutoStart, a_path_that_cannot_be_written_fails_with_a_warning) {
  EXPECT_FALSE(helper("relative/kestrow").enableAutoStart(false));
  // Both the relative path and the one holding a line break are refused, each logging one warning,
  // and neither leaves an entry.
  EXPECT_FALSE(helper("/opt/new\nline").enableAutoStart(false));
  EXPECT_FALSE(helper().isAutoStartEnabled());
  EXPECT_EQ(_warnings, (std::vector<std::string>{"Could enable auto start", "Could enable auto start"}));
}

TEST_F(AutoStart, the_entry_starts_the_running_program) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
  // The variable is restored right after forThisProgram, yet the entry still lands in the test
  // directory, so the directory is fixed when the helper is built.
  setenv("XDG_CONFIG_HOME", _configHome.c_str(), 1);
  const auto h = AutoStartHelper::forThisProgram("com.example.kestrow", "Kestrow");
  previous ? setenv("XDG_CONFIG_HOME", previous->c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(h);
  ASSERT_TRUE(h->enableAutoStart(true));
  EXPECT_NE(
      entryText().find("Exec=" + std::filesystem::read_symlink("/proc/self/exe").string() + " --hidden\n"),
      std::string::npos)
      << entryText();
}

TEST(AutoStartConfigHome, the_entry_goes_under_the_users_configuration_directory) {
  const auto saved = [](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto xdg = saved("XDG_CONFIG_HOME");
  const auto home = saved("HOME");
  struct Case {
    const char* xdgConfigHome;
    const char* home;
    std::optional<std::filesystem::path> expected;
  };
  // A relative XDG_CONFIG_HOME is ignored in favour of HOME plus .config. With neither variable
  // set, there is no directory at all.
  for (const auto& c : {Case{"/cfg", "/home/u", std::filesystem::path("/cfg")},
                        Case{"relative/cfg", "/home/u", std::filesystem::path("/home/u/.config")},
                        Case{nullptr, "/home/u", std::filesystem::path("/home/u/.config")},
                        Case{nullptr, nullptr, std::nullopt}}) {
    c.xdgConfigHome ? setenv("XDG_CONFIG_HOME", c.xdgConfigHome, 1) : unsetenv("XDG_CONFIG_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(AutoStartHelper::configHomeFromEnvironment(), c.expected)
        << (c.xdgConfigHome ? c.xdgConfigHome : "-");
  }
  xdg ? setenv("XDG_CONFIG_HOME", xdg->c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  home ? setenv("HOME", home->c_str(), 1) : unsetenv("HOME");
}

}  // namespace
}  // namespace kestrow
