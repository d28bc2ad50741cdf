/*
 * Checks that prepareWebViewSandbox turns the web engine's sandbox off only for user 0. For that
 * user it must set QTWEBENGINE_DISABLE_SANDBOX to "1" and log one warning that mentions root.
 * Every other user leaves the variable unset and logs nothing. prepareFor runs each case from an
 * unset variable, collects warnings through a log sink, and then puts the variable back as it was.
 */
#include "shell/web_view_sandbox.h"

#include <gtest/gtest.h>

#include <QtGlobal>
#include <string>
#include <vector>

#include "core/runtime/logger.h"

namespace kestrow {
namespace {

// What the browser engine would read when the first web page opens, and what the log said.
struct SandboxOutcome {
  bool turnedOff = false;
  QByteArray variable;
  std::vector<std::string> warnings;
};

// The sink's lambda holds `outcome` by reference, so it is removed before the variable is read and
// before `outcome` is returned. Clearing the variable first keeps an inherited value from passing
// as the function's own result.
SandboxOutcome prepareFor(uid_t user) {
  const auto before = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
  qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  SandboxOutcome outcome;
  const int sink = LogRoot::addSink([&](const LogRecord& r) {
    if (r.level == LogLevel::warning) outcome.warnings.push_back(r.message);
  });
  outcome.turnedOff = prepareWebViewSandbox(user);
  LogRoot::removeSink(sink);
  outcome.variable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
  // qgetenv gives a null array when the variable was unset, so an unset variable is unset again
  // rather than left set to an empty value.
  if (before.isNull()) {
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  } else {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", before);
  }
  return outcome;
}

TEST(WebViewSandbox, as_root_the_web_pages_open_without_the_sandbox_and_the_log_says_why) {
  const auto outcome = prepareFor(0);
  EXPECT_TRUE(outcome.turnedOff);
  EXPECT_EQ(outcome.variable, "1");
  ASSERT_EQ(outcome.warnings.size(), 1u);
  EXPECT_NE(outcome.warnings[0].find("root"), std::string::npos) << outcome.warnings[0];
}

TEST(WebViewSandbox, any_other_user_keeps_the_sandbox_and_nothing_is_logged) {
  // Nonzero ids from low to high, each expected to keep the sandbox.
  for (const uid_t user : {1u, 1000u, 65534u}) {
    const auto outcome = prepareFor(user);
    EXPECT_FALSE(outcome.turnedOff) << user;
    EXPECT_TRUE(outcome.variable.isNull()) << user;
    EXPECT_TRUE(outcome.warnings.empty()) << user;
  }
}

}  // namespace
}  // namespace kestrow
