// Two cores built by the app's own builders, each in a network namespace of its own joined by a veth
// pair that the test makes inside the loopback-only namespace of the test run: one shows its QR or
// password code, the other reads or types it, and both end up knowing each other. Nothing leaves the
// namespaces.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "core/features/pairing/password_code_vm.h"
#include "core/features/pairing/scan_result_processor.h"
#include "core/runtime/await.h"
#include "kestrow_instance.h"
#include "support/namespace_pair.h"
#include "support/run_on.h"
#include "support/wait.h"

namespace kestrow::e2e {
namespace {

// Addresses of the benchmarking range (198.18.0.0/15), which exists only inside these namespaces.
constexpr const char* addressA = "198.18.9.1";
constexpr const char* addressB = "198.18.9.2";

bool testRange(std::string_view ip) {
  return ip.starts_with("198.18.");
}

// One app core in its namespace, started as the app starts: discovery (with the pairing routes),
// then the server from the settings (HTTPS on 7826) on the namespace's address.
struct Instance {
  Instance(const std::string& name, int identityIndex, const std::string& netns, const std::string& address) {
    if (!testing::startLoopIn(loop, netns)) return;
    loop.callSync([&] {
      AppFeaturesOptions options;
      options.network.bindAddress = address;
      app = std::make_unique<testing::HeadlessApp>(
          loop, ui,
          testing::HeadlessAppSetup{.home = root.path(),
                                    .downloads = root.path() / "Downloads",
                                    .identity = [identityIndex] { return identity(identityIndex); },
                                    .deviceUuid = name},
          std::move(options));
      app->store.settings->setAlias(name);
      app->features->network().localIps().fetch();
    });
    testing::runOn(loop, [&]() -> boost::asio::awaitable<void> {
      KESTROW_AWAIT(app->features->discovery().start(std::nullopt));
    }());
    loop.callSync([&] { app->features->homeShown(); });
    for (int i = 0; i < 500 && localIps().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    started = localIps() == std::vector<std::string>{address} &&
              loop.callSync([&] { return app->server().state()->has_value(); });
  }
  ~Instance() {
    if (!loop.running()) return;
    loop.callSync([&] {
      app->features->shutdown();
      app.reset();
    });
    loop.stop();
  }

  std::vector<std::string> localIps() {
    return loop.callSync([&] { return app->features->network().localIps().state()->localIps; });
  }
  // The device at `ip` is a nearby device that paired: only a pairing gives one a scan time (discovery
  // may have found it as well).
  bool pairedWith(const std::string& ip) {
    return loop.callSync([&] {
      auto* nearby = app->features->discovery().nearby();
      if (!nearby) return false;
      const auto& devices = nearby->state()->devices;
      const Device* found = devices.find(ip);
      return found != nullptr && found->scanTime > 0;
    });
  }
  // Waits up to 10 s for that.
  bool comesToPairWith(const std::string& ip) {
    for (int i = 0; i < 1000; ++i) {
      if (pairedWith(ip)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  PairingFeature& pairing() { return app->features->pairing(); }
  // What the core asked of the interface, read on the loop that records it.
  std::vector<std::string> uiNames(const std::string& kind) {
    return loop.callSync([&] { return ui.names(kind); });
  }

  testing::TempDir root;
  CoreLoop loop;
  InstanceUi ui;  // touched on the loop only
  std::unique_ptr<testing::HeadlessApp> app;
  bool started = false;
};

class TwoInstancesPairing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root inside the test namespace to make namespaces";
    ASSERT_TRUE(namespaces.ok) << "could not make the namespace pair";
    alice = std::make_unique<Instance>("Alice", 0, namespaces.a, addressA);
    bob = std::make_unique<Instance>("Bob", 1, namespaces.b, addressB);
    ASSERT_TRUE(alice->started && bob->started);
  }
  void TearDown() override {
    bob.reset();
    alice.reset();
  }

  testing::NamespacePair namespaces{"pair", addressA, addressB};
  std::unique_ptr<Instance> alice;
  std::unique_ptr<Instance> bob;
};

TEST_F(TwoInstancesPairing, a_scanned_qr_code_pairs_both_sides_once) {
  // Alice shows her code to send: the device that pairs is offered her selection.
  const auto file = alice->root.path() / "note.txt";
  testing::writeFile(file, "for bob");
  alice->loop.callSync([&] { alice->app->features->addPathsToSelection({file.string()}, false); });
  for (int i = 0; i < 500 && alice->loop.callSync([&] {
         return alice->app->features->transfer().sendSelection().state()->empty();
       });
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto shower = alice->loop.callSync([&] {
    alice->ui.answers.push_back(true);  // Alice confirms the device that scanned her code
    auto made = alice->pairing().createQrShower(true);
    made->open();
    return made;
  });
  const std::string code = alice->loop.callSync([&] { return shower->state()->code; });
  ASSERT_NE(code.find(std::string("\"localIps\":\"") + addressA + "\""), std::string::npos) << code;

  auto processor = bob->loop.callSync([&] { return bob->pairing().createScanProcessor(testRange); });
  const auto outcome = testing::runOn<ScanOutcome>(bob->loop, [&]() -> boost::asio::awaitable<ScanOutcome> {
    auto handling = processor->handleDetection(code);
    co_return co_await std::move(handling);
  });
  EXPECT_EQ(outcome, ScanOutcome::paired);
  EXPECT_TRUE(bob->pairedWith(addressA));
  EXPECT_TRUE(alice->comesToPairWith(addressB));
  EXPECT_TRUE(
      testing::waitUntil([&] { return alice->loop.callSync([&] { return shower->state()->paired; }); }));
  EXPECT_EQ(alice->uiNames("dialog"), (std::vector<std::string>{"PairingConfirmDialog"}));
  EXPECT_EQ(bob->uiNames("popUntil"), (std::vector<std::string>{"/HomePage"}));
  const auto offeredTo = [&] {
    return alice->loop.callSync([&] {
      std::vector<std::string> targets;
      for (const auto& [id, session] : *alice->app->features->transfer().sender().state())
        targets.push_back(session.target.ip);
      return targets;
    });
  };
  for (int i = 0; i < 500 && offeredTo().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(offeredTo(), (std::vector<std::string>{addressB}));

  // The showing is used up: the same code read again registers, but pairs no more.
  EXPECT_FALSE(alice->loop.callSync([&] { return alice->app->features->network().pairing().showingCode(); }));
  alice->loop.callSync([&] { shower->dispose(); });
}

TEST_F(TwoInstancesPairing, a_qr_code_read_again_after_its_person_refused_says_that_they_refused) {
  auto shower = alice->loop.callSync([&] {
    alice->ui.answers.push_back(false);  // Alice refuses the device that scanned her code
    auto made = alice->pairing().createQrShower(false);
    made->open();
    return made;
  });
  const std::string code = alice->loop.callSync([&] { return shower->state()->code; });
  const auto scan = [&] {
    auto processor = bob->loop.callSync([&] { return bob->pairing().createScanProcessor(testRange); });
    return testing::runOn<ScanOutcome>(bob->loop, [&]() -> boost::asio::awaitable<ScanOutcome> {
      auto handling = processor->handleDetection(code);
      co_return co_await std::move(handling);
    });
  };
  EXPECT_EQ(scan(), ScanOutcome::paired);  // taken, and asked of Alice
  ASSERT_TRUE(testing::waitUntil([&] { return !alice->uiNames("dialog").empty(); }));
  ASSERT_TRUE(testing::waitUntil([&] {
    return alice->loop.callSync([&] { return !alice->app->features->network().pairing().waiting(); });
  }));

  EXPECT_EQ(scan(), ScanOutcome::refused);
  const auto toasts = bob->uiNames("toast");
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back(), "The other device refused the pairing.");
  EXPECT_FALSE(alice->loop.callSync([&] { return shower->state()->paired; }));
  alice->loop.callSync([&] { shower->dispose(); });
}

TEST_F(TwoInstancesPairing, a_typed_password_code_pairs_both_sides) {
  auto sender = alice->loop.callSync([&] {
    alice->ui.answers.push_back(true);  // Alice confirms the device that typed her code
    auto made = alice->pairing().createPasswordCode(PasswordCodeVm::Side::send);
    made->open();
    return made;
  });
  std::string code = alice->loop.callSync([&] { return sender->state()->code; });
  ASSERT_FALSE(code.empty());
  for (auto& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  auto receiver = bob->loop.callSync([&] {
    auto made = bob->pairing().createPasswordCode(PasswordCodeVm::Side::receive);
    made->open();
    return made;
  });
  testing::runOn(bob->loop, [&]() -> boost::asio::awaitable<void> {
    auto attempt = receiver->runAttempt(code);
    co_await std::move(attempt);
  }());
  EXPECT_FALSE(bob->loop.callSync([&] { return receiver->state()->codeError; }));
  EXPECT_EQ(bob->uiNames("popUntil"), (std::vector<std::string>{"/HomePage"}));
  EXPECT_TRUE(alice->pairedWith(addressB));
  EXPECT_TRUE(bob->comesToPairWith(addressA));
  EXPECT_TRUE(
      testing::waitUntil([&] { return alice->loop.callSync([&] { return sender->state()->paired; }); }));

  // With the page closed the same code is refused.
  alice->loop.callSync([&] { sender->dispose(); });
  testing::runOn(bob->loop, [&]() -> boost::asio::awaitable<void> {
    auto attempt = receiver->runAttempt(code);
    co_await std::move(attempt);
  }());
  EXPECT_TRUE(bob->loop.callSync([&] { return receiver->state()->codeError; }));
  bob->loop.callSync([&] { receiver->dispose(); });
}

}  // namespace
}  // namespace kestrow::e2e
