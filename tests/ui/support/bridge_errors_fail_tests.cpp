#include <gtest/gtest.h>

#include "core/runtime/logger.h"

namespace kestrow {
namespace {

// Linked into every test of the user interface: a value the bridge between QML and the core could not
// carry is logged as an error there, and here it fails the test that sent it. Without this, such a
// value would only show as a flow that never went on.
class BridgeErrorsFailTests : public ::testing::Environment {
 public:
  void SetUp() override {
    _sink = LogRoot::addSink([](const LogRecord& record) {
      if (record.loggerName == "Bridge" && record.level >= LogLevel::severe)
        ADD_FAILURE() << record.message << ": " << record.error.value_or("");
    });
  }
  void TearDown() override { LogRoot::removeSink(_sink); }

 private:
  int _sink = -1;
};

[[maybe_unused]] const auto* const registered =
    ::testing::AddGlobalTestEnvironment(new BridgeErrorsFailTests);

}  // namespace
}  // namespace kestrow
