/*
 * Sends files, folders and texts from Alice to Bob over HTTP and HTTPS and both protocol versions,
 * then compares Bob's downloads byte for byte and checks session status and history on each side.
 * Items are chosen through Alice's selection and sent to Bob's peer record; send runs a whole
 * session, while sendAsync lets a test cancel from either side mid-way. The cancel tests use a 4
 * GiB sparse file so there is time to cancel, and poll the disk until no partial file remains.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "kestrow_instance.h"
#include "support/byte_pattern.h"

namespace kestrow::e2e {
namespace {

using testing::readFile;
using testing::writeFile;

// Equal size and seed give equal bytes, which lets a test rebuild the expected contents later.
std::string pattern(std::size_t size, unsigned seed) {
  return testing::bytePattern(size, seed);
}

// Every regular file under the directory by name (received files land flat, one name each).
std::map<std::string, std::string> contentsOf(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) out[entry.path().filename().string()] = readFile(entry.path());
  }
  return out;
}

// True once `condition` holds, checked every 10 ms for at most 10 s.
template <class Condition>
bool eventuallyOnDisk(Condition condition) {
  // 1000 rounds of 10 ms give the 10 s bound.
  for (int i = 0; i < 1000; ++i) {
    try {
      if (condition()) return true;
    } catch (const fs::filesystem_error&) {
      // A file went away while it was looked at: look again.
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

class TwoInstances : public ::testing::Test {
 protected:
  KestrowInstance alice{"Alice", 0};
  KestrowInstance bob{"Bob", 1};
};

// How Bob is reached: over HTTPS or not, and which protocol version his peer record claims.
struct Route {
  bool https;
  std::string version;
};

class EveryRoute : public TwoInstances, public ::testing::WithParamInterface<Route> {};

TEST_P(EveryRoute, files_a_folder_and_a_text_arrive_byte_for_byte) {
  const auto [https, version] = GetParam();
  alice.startServer(https);
  bob.startServer(https);

  // A file of 5 MiB plus 3 bytes, an empty file, and two files one and two folders deep.
  std::map<std::string, std::string> sent = {
      {"photo.jpg", pattern(5 * 1024 * 1024 + 3, 1)},
      {"empty.txt", ""},
      {"notes.md", "# plans\n"},
      {"deep.bin", pattern(70'000, 2)},
  };
  writeFile(alice.outbox() / "photo.jpg", sent["photo.jpg"]);
  writeFile(alice.outbox() / "empty.txt", sent["empty.txt"]);
  writeFile(alice.outbox() / "trip" / "notes.md", sent["notes.md"]);
  writeFile(alice.outbox() / "trip" / "day2" / "deep.bin", sent["deep.bin"]);
  const auto items =
      alice.select({alice.outbox() / "photo.jpg", alice.outbox() / "empty.txt", alice.outbox() / "trip"},
                   {"see you at eight"});
  // Five items: two files, the two files inside the folder, and the text.
  ASSERT_EQ(items.size(), 5u);
  std::string textName;
  // The text item has no path; its name is the file name it is saved under at Bob, so it joins the
  // expected map.
  for (const auto& item : items)
    if (!item.path) textName = item.name;
  sent[textName] = "see you at eight";

  alice.send(items, bob.asPeer(version));

  const auto session = alice.onlySendSession();
  EXPECT_EQ(session.status, SessionStatus::finished) << session.errorMessage.value_or("");
  EXPECT_EQ(contentsOf(bob.downloads()), sent);
  EXPECT_EQ(bob.receiveSession()->status, SessionStatus::finished);
  EXPECT_EQ(alice.loop.callSync([&] { return alice.sendHistory->state()->size(); }), 5u);
  EXPECT_EQ(bob.loop.callSync([&] { return bob.receiveHistory->state()->size(); }), 5u);
  // Only a peer on a version other than 1.0 returns a remote session id.
  EXPECT_EQ(session.remoteSessionId.has_value(), version != "1.0");
}
INSTANTIATE_TEST_SUITE_P(HttpHttpsV1V2, EveryRoute,
                         ::testing::Values(Route{false, "2.1"}, Route{true, "2.1"}, Route{false, "1.0"},
                                           Route{true, "1.0"}),
                         [](const auto& info) {
                           // Route{true, "1.0"}, for example, is named https_v1.
                           return std::string(info.param.https ? "https" : "http") +
                                  (info.param.version == "1.0" ? "_v1" : "_v2");
                         });

TEST_F(TwoInstances, a_single_text_travels_in_the_offer_and_nothing_is_uploaded) {
  alice.startServer(true);
  bob.startServer(true);
  const auto items = alice.select({}, {"hello from alice"});
  alice.send(items, bob.asPeer());

  // The receiver took the text from the offer and accepted nothing: the session ends at once.
  EXPECT_TRUE(alice.loop.callSync([&] { return alice.sender->state()->empty(); }))
      << toString(alice.onlySendSession());
  EXPECT_TRUE(contentsOf(bob.downloads()).empty());
  const auto history = bob.loop.callSync([&] { return *bob.receiveHistory->state(); });
  ASSERT_EQ(history.size(), 1u);
  // The history entry's file name carries the text itself.
  EXPECT_EQ(history[0].fileName, "hello from alice");
}

TEST_F(TwoInstances, a_receiver_pin_is_asked_for_until_typed_right) {
  alice.startServer(true);
  bob.startServer(true);
  bob.setReceivePin("4321");
  alice.loop.callSync([&] { alice.ui.answers = {"0000", "4321"}; });
  writeFile(alice.outbox() / "secret.pdf", pattern(300'000, 3));

  alice.send(alice.select({alice.outbox() / "secret.pdf"}), bob.asPeer());

  // One dialog for the wrong PIN and one for the right one.
  EXPECT_EQ(alice.uiNames("dialog"), (std::vector<std::string>{"PinDialog", "PinDialog"}));
  EXPECT_EQ(alice.onlySendSession().status, SessionStatus::finished);
  EXPECT_EQ(readFile(bob.downloads() / "secret.pdf"), pattern(300'000, 3));
}

TEST_F(TwoInstances, a_declined_offer_sends_nothing) {
  alice.startServer(false);
  bob.startServer(false);
  bob.offerAnswer = KestrowInstance::OfferAnswer::decline;
  writeFile(alice.outbox() / "a.txt", "a");
  alice.send(alice.select({alice.outbox() / "a.txt"}), bob.asPeer());
  EXPECT_EQ(alice.onlySendSession().status, SessionStatus::declined);
  EXPECT_TRUE(contentsOf(bob.downloads()).empty());
  // A declined offer leaves no receive session at Bob.
  EXPECT_FALSE(bob.receiveSession().has_value());
}

// A large sparse file: cheap to make, long enough to send that a cancel lands mid-way.
fs::path largeFile(KestrowInstance& instance) {
  const auto path = instance.outbox() / "large.iso";
  std::ofstream(path, std::ios::binary).close();
  // 4ull << 30 is 4 GiB; resizing an empty file sets its size without writing its bytes.
  fs::resize_file(path, 4ull << 30);
  return path;
}

// True once any file of any session has received more than zero bytes.
bool anyProgress(const ProgressState& state) {
  for (const auto& [session, files] : state.sessions)
    for (const auto& [file, value] : *files)
      if (value > 0) return true;
  return false;
}

TEST_F(TwoInstances, cancelling_while_sending_stops_both_sides_and_leaves_no_partial_file) {
  alice.startServer(false);
  bob.startServer(false);
  auto done = alice.sendAsync(alice.select({largeFile(alice)}), bob.asPeer());
  ASSERT_TRUE(bob.waitUntil(*bob.progress, anyProgress));

  // Alice has exactly one session, the first and only entry.
  alice.loop.callSync([&] { alice.sender->cancelSession(alice.sender->state()->begin()->first); });
  done.get();

  EXPECT_TRUE(alice.loop.callSync([&] { return alice.sender->state()->empty(); }));
  // The sender's notice reaches the receiver before the upload breaks: its session says who
  // cancelled, the file failed, and no partial file is left.
  std::optional<SessionStatus> ended;
  ASSERT_TRUE(bob.waitUntil(*bob.server, [&](const std::optional<ServerState>& s) {
    // Waits for a session whose first file failed, then keeps that session's status to check who
    // cancelled.
    if (!s || !s->session || s->session->files.begin()->second.status != FileStatus::failed) return false;
    ended = s->session->status;
    return true;
  }));
  EXPECT_EQ(ended, SessionStatus::canceledBySender);
  EXPECT_TRUE(eventuallyOnDisk([&] { return contentsOf(bob.downloads()).empty(); }));
}

TEST_F(TwoInstances, cancelling_while_receiving_stops_the_sender_before_its_next_file) {
  alice.startServer(true);
  bob.startServer(true);
  writeFile(alice.outbox() / "after.txt", "never sent");
  // Each added file goes first in the selection: the large file is sent first.
  auto done = alice.sendAsync(alice.select({alice.outbox() / "after.txt", largeFile(alice)}), bob.asPeer());
  ASSERT_TRUE(bob.waitUntil(*bob.progress, anyProgress));

  bob.loop.callSync([&] { bob.receive->cancelSession(); });
  done.get();

  const auto session = alice.onlySendSession();
  EXPECT_EQ(session.status, SessionStatus::canceledByReceiver);
  std::vector<FileStatus> statuses;
  for (const auto& [id, file] : session.files) statuses.push_back(file.status);
  // The large file failed mid-way and after.txt never left the queue.
  EXPECT_EQ(statuses, (std::vector{FileStatus::failed, FileStatus::queue}));
  EXPECT_FALSE(bob.receiveSession().has_value());
  // The receiver's upload handler ends when the sender's connection goes; nothing signals that, so
  // the test looks until the partial file is gone.
  EXPECT_TRUE(eventuallyOnDisk([&] { return contentsOf(bob.downloads()).empty(); }));
}

}  // namespace
}  // namespace kestrow::e2e
