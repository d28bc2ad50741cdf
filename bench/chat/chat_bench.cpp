// The chat store and chat texts: opening a store of 200 chats and 50,000 messages (the baseline is a
// plain read of the same file), writing one changed chat of it, and a text from one core to another
// over HTTPS on 127.0.0.1 until it is in the receiver's chat. Prints one line per figure.
//
//   kestrow_bench_chat

#include <fmt/format.h>
#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "core/chat/chat_database.h"
#include "core/features/chat/chat_controller.h"
#include "core/features/chat/chat_store_worker.h"
#include "core/runtime/core_loop.h"
#include "support/fake_ui_port.h"
#include "support/headless_app.h"
#include "support/run_on.h"
#include "support/temp_dir.h"
#include "support/test_identity.h"

using namespace kestrow;
using Steady = std::chrono::steady_clock;

namespace {

// Converts a steady-clock span to fractional milliseconds, so sub-millisecond figures keep their
// decimals (1,500 µs gives 1.5).
double ms(Steady::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Builds chat number `index` with `messages` messages. Even i gets uuid "me" and isMine 0; odd i
// gets the peer's uuid and isMine 1. Ids step by 1000 from 1,700,000,000,000, and pushFront leaves
// the message with the largest id at the front.
ChatModel chatWith(int index, int messages) {
  ChatModel c;
  c.uuid = fmt::format("peer-{:03}", index);
  c.ip = fmt::format("192.168.1.{}", index % 250 + 2);
  c.version = "2.1";
  c.port = 7826;
  c.https = 1;
  c.fingerprint = std::string(64, 'A');
  c.alias = fmt::format("Device {}", index);
  // Odd indexes are online and even ones offline.
  c.isOnline = index % 2;
  for (int i = 0; i < messages; ++i) {
    MsgInfo m;
    m.uuid = i % 2 ? c.uuid : "me";
    m.alias = c.alias;
    m.id = 1'700'000'000'000 + i * 1000;
    m.sendTime = m.id;
    m.isRead = 1;
    m.msg = fmt::format("message number {} of a conversation that runs for a while", i);
    m.isMine = i % 2;
    m.ip = c.ip;
    c.msgLists.pushFront(std::move(m));
  }
  return c;
}

// Writes 200 chats of 250 messages each (50,000 messages), then times three things: a raw read of
// the file, opening it and reading every chat, and writing one changed chat.
void storeFigures(const std::filesystem::path& dir) {
  const auto file = dir / ChatDatabase::fileName;
  std::vector<ChatModel> chats;
  for (int i = 0; i < 200; ++i) chats.push_back(chatWith(i, 250));
  {
    ChatDatabase db(file);
    db.updateChats(chats);
  }
  const auto size = std::filesystem::file_size(file);

  // The whole file is read into a buffer of exactly its size; the open time is printed next to
  // this figure.
  auto start = Steady::now();
  std::ifstream in(file, std::ios::binary);
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  const auto baseline = Steady::now() - start;

  start = Steady::now();
  // The timed span covers both constructing the database and getAllChats.
  ChatDatabase db(file);
  const auto all = db.getAllChats();
  const auto open = Steady::now() - start;
  std::size_t messages = 0;
  // Counts the messages read back, to print beside the chat count and the size.
  for (const auto& c : all) messages += c.msgLists.size();

  // A copy of the first chat, with a copy of its last message pushed on the front, so it holds one
  // more message than it did.
  ChatModel changed = all.front();
  changed.msgLists.pushFront(changed.msgLists.back());
  start = Steady::now();
  db.updateChat(changed);
  const auto write = Steady::now() - start;

  std::puts(
      fmt::format("chat store open: {} chats, {} messages, {:.1f} MiB: {:.1f} ms (plain read {:.1f} ms)",
                  all.size(), messages, static_cast<double>(size) / (1024.0 * 1024.0), ms(open), ms(baseline))
          .c_str());
  std::puts(fmt::format("chat store write of one changed chat (250 messages): {:.2f} ms", ms(write)).c_str());
}

// The same store through the chat controller, as the program opens it: read, sorted and counted on
// the store's thread and the core loop; then how long one received text holds the core loop (the
// window's updates wait behind it) with 50,000 messages in memory.
void controllerFigures(const std::filesystem::path& dir) {
  // The loop must be started before callSync can run the controller's construction on it.
  CoreLoop loop;
  loop.start();
  std::unique_ptr<ChatController> controller;
  // The controller is built here and destroyed further down, both on the core loop's thread.
  loop.callSync([&] {
    controller = std::make_unique<ChatController>(
        loop.context().get_executor(), std::make_shared<ChatStoreWorker>(dir / ChatDatabase::fileName), "me");
  });
  // Covers getChatList awaited through runOn, reading the store written by storeFigures.
  auto start = Steady::now();
  testing::runOn(loop, controller->getChatList());
  const auto open = Steady::now() - start;
  const auto chats = loop.callSync([&] { return controller->state()->chats.size(); });

  std::vector<double> times;
  for (int i = 0; i < 50; ++i) {
    times.push_back(loop.callSync([&] {
      MsgInfo m;
      // 37 and 200 share no factor, so the 50 indexes (i*37)%200 are all distinct and spread over
      // the chats (0, 37, 74, ...).
      m.uuid = fmt::format("peer-{:03}", (i * 37) % 200);
      m.alias = "Device";
      // These ids start above every id chatWith wrote (at most 1,700,000,000,000 + 249,000).
      m.id = 1'800'000'000'000 + i;
      m.sendTime = m.id;
      m.msg = fmt::format("incoming {}", i);
      m.isMine = 1;
      m.ip = "192.168.1.9";
      // The clock runs inside the core loop's thread, so the figure is addMsgInfo alone, without
      // the callSync handoff.
      const auto begun = Steady::now();
      controller->addMsgInfo(std::move(m));
      return ms(Steady::now() - begun);
    }));
  }
  // What opening the message tab does first: the nearby devices merged with keepOnline false, which
  // turns every other chat offline, so every chat changes and is written again.
  const double allOffline = loop.callSync([&] {
    const auto begun = Steady::now();
    controller->addDevice({}, false);
    return ms(Steady::now() - begun);
  });
  // The flush is awaited before the controller is reset on the loop.
  testing::runOn(loop, controller->flush());
  loop.callSync([&] { controller.reset(); });
  loop.stop();
  // Once sorted, times[size/2] is the median (times[25] of 50) and back() is the worst.
  std::sort(times.begin(), times.end());
  std::puts(
      fmt::format("chat controller open of the same store (read, sort, counters): {} chats in {:.1f} ms",
                  chats, ms(open))
          .c_str());
  std::puts(fmt::format("one received text with 50,000 messages in memory, time on the core loop: median "
                        "{:.2f} ms, worst {:.2f} ms of {}",
                        times[times.size() / 2], times.back(), times.size())
                .c_str());
  std::puts(fmt::format("every chat turned offline (the message tab's first merge), time on the core loop: "
                        "{:.1f} ms",
                        allOffline)
                .c_str());
}

// A headless app on its own core loop with its server listening. The destructor shuts the features
// down on the loop before stopping it.
struct Core {
  Core(const std::filesystem::path& home, int identity, std::string id) {
    loop.start();
    loop.callSync([&] {
      app = std::make_unique<testing::HeadlessApp>(
          loop, ui,
          testing::HeadlessAppSetup{
              .home = home,
              .downloads = home / "received",
              .identity = [identity] { return testing::testIdentity(identity).context; },
              .deviceUuid = id});
    });
    // The chat's route comes with the peer routes of discovery.
    testing::runOn(loop, app->features->discovery().start(std::nullopt));
    // The listening port is not fixed here; asPeer reads it back from the server's state.
    loop.callSync([&] { app->server().startServer(id, true, 0); });
  }
  ~Core() {
    loop.callSync([&] {
      app->features->shutdown();
      app.reset();
    });
    loop.stop();
  }
  Device asPeer(const std::string& id) {
    return loop.callSync([&] {
      const auto& state = **app->server().state();
      return Device{.id = id,
                    .ip = "127.0.0.1",
                    .version = "2.1",
                    .port = state.port,
                    .https = true,
                    .fingerprint = app->store.persistence->getSecurityContext().certificateHash,
                    .alias = id};
    });
  }
  CoreLoop loop;
  testing::FakeUiPort ui;
  std::unique_ptr<testing::HeadlessApp> app;
};

void textFigure() {
  testing::TempDir dir;
  // Separate homes and test identities 0 and 1, so the two cores have different certificates.
  Core alice(dir / "alice", 0, "alice");
  Core bob(dir / "bob", 1, "bob");
  const Device toBob = bob.asPeer("bob");
  const Device asAlice = alice.asPeer("alice");
  // Bob's chats know Alice as a device before any text is sent.
  bob.loop.callSync([&] { bob.app->features->chats().addDevice({asAlice}, false); });
  std::vector<double> times;
  for (int i = 0; i < 50; ++i) {
    MsgInfo m;
    m.uuid = "alice";
    m.alias = "alice";
    m.id = i + 1;
    m.sendTime = m.id;
    m.isRead = 1;
    m.msg = fmt::format("text {}", i);
    m.ip = "127.0.0.1";
    // The body is serialised before the clock starts, so building JSON is not part of the figure.
    const std::string body = m.toJson().dump();
    const auto start = Steady::now();
    // A fresh promise for each text. The completion handler sets it on Alice's loop thread, and
    // the main thread blocks on get(), which keeps the captured references alive until then. The
    // exception pointer is ignored.
    std::promise<bool> sent;
    alice.loop.post([&] {
      boost::asio::co_spawn(
          alice.loop.context(), alice.app->transfer().sender().sendMessage(body, toBob),
          [&](std::exception_ptr, SendNotifier::MessageDelivery ok) { sent.set_value(ok.delivered); });
    });
    // The route answers once the text is in the chat.
    if (!sent.get_future().get()) {
      // The first refused text ends the figure, and nothing else is printed for it.
      std::puts("chat text on loopback: the text was refused");
      return;
    }
    times.push_back(ms(Steady::now() - start));
  }
  std::sort(times.begin(), times.end());
  std::puts(
      fmt::format("chat text to the other core over HTTPS on loopback, stored in its chat: median {:.1f} ms, "
                  "worst {:.1f} ms of {}",
                  times[times.size() / 2], times.back(), times.size())
          .c_str());
}

}  // namespace

// Both figures share one directory, so controllerFigures opens the store storeFigures wrote. The
// directory is gone before textFigure makes its own.
int main() {
  {
    testing::TempDir dir;
    storeFigures(dir.path());
    controllerFigures(dir.path());
  }
  textFigure();
  return 0;
}
