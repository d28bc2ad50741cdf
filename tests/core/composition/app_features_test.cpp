// The app's real composition, headless: two cores built by the app's own builders over fake screens,
// one sending a file to the other over HTTPS on 127.0.0.1. What only the wiring decides is checked
// here: the file lands whole, the history records it, and a favourite's name is shown for the
// sender only when its TLS handshake proved the fingerprint it claims.

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <thread>

#include "core/model/cross_file.h"
#include "support/fake_ui_port.h"
#include "support/headless_app.h"
#include "support/test_identity.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using testing::FakeUiPort;
using testing::HeadlessApp;
using testing::HeadlessAppSetup;

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    _path = fs::temp_directory_path() /
            ("kestrow-composition-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(_path);
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(_path, ignored);
  }
  const fs::path& path() const { return _path; }

 private:
  fs::path _path;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One core on its own loop, started as the app starts it once its home page is shown: the server
// from the settings (HTTPS, any free port).
struct Core {
  Core(const fs::path& root, const std::string& name, int identity) : home(root / name) {
    loop.start();
    loop.callSync([&] {
      app = std::make_unique<HeadlessApp>(
          loop, ui,
          HeadlessAppSetup{.home = home,
                           .downloads = home / "Downloads",
                           .identity = [identity] { return testing::testIdentity(identity).context; },
                           .aliasAdjective = name,
                           .aliasFruit = "Fig"});
      app->store.settings->setPort(0);
      app->features->homeShown();
    });
  }
  ~Core() {
    loop.callSync([&] { app->features->shutdown(); });
    loop.stop();
  }

  Device asPeer() {
    return loop.callSync([&] {
      const auto& state = **app->server().state();
      Device d;
      d.id = "peer";
      d.alias = state.alias;
      d.ip = "127.0.0.1";
      d.version = "2.1";
      d.port = state.port;
      d.https = state.https;
      d.fingerprint = fingerprint();
      return d;
    });
  }
  std::string fingerprint() { return app->store.persistence->getSecurityContext().certificateHash; }
  std::vector<ReceiveHistoryEntry> history() {
    return loop.callSync([&] { return *app->store.receiveHistory->state(); });
  }
  // True once the history holds `count` entries, looked at for at most 10 s.
  bool historyReaches(std::size_t count) {
    for (int i = 0; i < 1000 && history().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return history().size() >= count;
  }

  fs::path home;
  CoreLoop loop;
  FakeUiPort ui;
  std::unique_ptr<HeadlessApp> app;
};

class AppFeaturesTest : public ::testing::Test {
 protected:
  TempDir root;
  Core sender{root.path(), "Sender", 0};
  Core receiver{root.path(), "Receiver", 1};
};

TEST_F(AppFeaturesTest, a_file_from_a_real_sender_lands_whole_and_a_favourite_name_needs_proof) {
  ASSERT_TRUE(receiver.asPeer().https);
  receiver.loop.callSync([&] {
    // Quick save: nobody has to answer the offer. The sender is a favourite under another name.
    receiver.app->store.settings->setQuickSave(true);
    receiver.app->store.favorites->dispatch(AddFavoriteAction{FavoriteDevice{
        .id = "fav", .fingerprint = sender.fingerprint(), .ip = "127.0.0.1", .port = 1, .alias = "Desk PC"}});
  });

  // A real sending session of the sender's composition.
  std::string bytes(300'000, '\0');
  std::mt19937 random(7);
  for (auto& c : bytes) c = static_cast<char>(random());
  const fs::path source = root.path() / "report.pdf";
  std::ofstream(source, std::ios::binary) << bytes;
  CrossFile item;
  item.name = "report.pdf";
  item.size = static_cast<std::int64_t>(bytes.size());
  item.path = source.string();
  const Device target = receiver.asPeer();
  std::promise<void> sent;
  sender.loop.post([&] {
    boost::asio::co_spawn(sender.loop.context(),
                          sender.app->transfer().sender().startSession(false, {item}, target),
                          [&sent](std::exception_ptr) { sent.set_value(); });
  });
  ASSERT_EQ(sent.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);

  ASSERT_TRUE(receiver.historyReaches(1));
  const auto received = receiver.history().front();
  EXPECT_EQ(received.fileName, "report.pdf");
  EXPECT_EQ(received.path, (receiver.home / "Downloads" / "report.pdf").string());
  EXPECT_EQ(readFile(receiver.home / "Downloads" / "report.pdf"), bytes);
  // The sender's client certificate proved the fingerprint of the favourite.
  EXPECT_EQ(received.senderAlias, "Desk PC");

  // A peer that only claims the fingerprint (no client certificate) keeps its own name. A text offer
  // enters the history as soon as it arrives.
  const std::string offer =
      R"({"info":{"alias":"Impostor","version":"2.1","fingerprint":")" + sender.fingerprint() +
      R"(","protocol":"https"},"files":{"t":{"id":"t","fileName":"t.txt","size":2,"fileType":"text/plain","preview":"hi"}}})";
  const fs::path body = root.path() / "offer.json";
  std::ofstream(body) << offer;
  const std::string command =
      "curl -s -k -m 10 -o /dev/null -X POST -H 'Content-Type: application/json' "
      "--data-binary @" +
      body.string() + " https://127.0.0.1:" + std::to_string(target.port) + "/api/Zephrin/v2/prepare-upload";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(receiver.historyReaches(2));
  const auto claimed = receiver.history();
  const auto message =
      std::find_if(claimed.begin(), claimed.end(), [](const auto& e) { return e.isMessage; });
  ASSERT_NE(message, claimed.end());
  EXPECT_EQ(message->fileName, "hi");
  EXPECT_EQ(message->senderAlias, "Impostor");
}

// The program trims its heap once a batch of opened files is in the selection: the batch reports back
// then, with everything it could add in, also when one of its paths could not be read.
TEST_F(AppFeaturesTest, a_batch_of_paths_reports_back_once_it_is_in_the_selection) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) std::ofstream(root.path() / name) << name;
  const auto path = [&](const std::string& name) { return (root.path() / name).string(); };
  struct Case {
    std::vector<std::string> paths;
    std::size_t selected;  // the selection's size when the batch reports back
  };
  const std::vector<Case> cases = {
      {{path("a.txt"), path("missing.txt"), path("b.txt")}, 2},
      // Reading "c.txt/child" fails (not a folder): what came before it is in, the rest is not.
      {{path("c.txt"), path("c.txt/child"), path("a.txt")}, 3},
  };
  for (const auto& c : cases) {
    std::promise<std::size_t> reported;
    sender.loop.post([&] {
      sender.app->features->addPathsToSelection(c.paths, false, [&] {
        reported.set_value(sender.app->transfer().sendSelection().state()->size());
      });
    });
    auto future = reported.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(future.get(), c.selected);
  }
}

}  // namespace
}  // namespace kestrow
