/*
 * Plays an honest device against a receiver process that is started more than once within a test.
 * The tests check four cases: a kill in mid-upload leaves no file under its final name and the
 * same offer is taken again; a user file named like a partial file survives a restart; an upload
 * shorter than its offer is not saved; and an accepted offer that is never uploaded stops blocking
 * new offers once its session stalls.
 */
#include <fstream>
#include <iterator>
#include <thread>

#include "hostile_fixture.h"

namespace kestrow::hostile {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Only the head, so a test can send just part of the body it announces.
std::string uploadHead(const std::string& target, std::size_t contentLength) {
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
         std::to_string(contentLength) + "\r\n\r\n";
}

// Binary mode keeps every byte as it is. A missing file reads as an empty string.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(HostileTest, receiver_killed_mid_upload_keeps_no_partial_file_and_takes_the_offer_again) {
  // 4 << 20 is 4,194,304 bytes.
  constexpr std::size_t size = 4 << 20;
  const std::string content = pattern(size);
  start();
  {
    const AcceptedOffer session = offerAccepted(honestDevice, {{"f", "movie.bin", size}});
    ASSERT_EQ(session.tokens.count("f"), 1u);
    RawConnection upload(honestDevice, port());
    // The head announces the full size but only half is sent, so the upload is still in progress
    // at the kill.
    ASSERT_TRUE(upload.send(uploadHead(uploadTarget(session, "f"), size) + content.substr(0, size / 2)));
    // Killed once the receiver has begun to write.
    const auto deadline = SteadyClock::now() + 5s;
    while (destinationEntries().empty() && SteadyClock::now() < deadline) std::this_thread::sleep_for(10ms);
    // Lets the receiver write a little more after the first entry appears in the destination.
    std::this_thread::sleep_for(100ms);
    receiver->kill();
  }
  EXPECT_FALSE(fs::exists(destination() / "movie.bin")) << "an incomplete file carries the final name";

  start();
  const AcceptedOffer again = offerAccepted(honestDevice, {{"f", "movie.bin", size}});
  ASSERT_EQ(again.tokens.count("f"), 1u);
  EXPECT_EQ(post(honestDevice, uploadTarget(again, "f"), content).status, 200);

  // Exactly one entry: anything the killed run left under another name must be gone by now.
  EXPECT_EQ(destinationEntries(), std::set<std::string>{"movie.bin"});
  EXPECT_TRUE(readAll(destination() / "movie.bin") == content) << "saved file differs from the one sent";
}

TEST_F(HostileTest, file_named_like_a_partial_file_is_still_there_after_a_restart) {
  // Shaped like the receiver's own partial-file names, as the test's name says.
  const std::string lookalike = ".kestrow-0f1e2d3c-4b5a-4968-8776-655443322110.part";
  start();
  const AcceptedOffer session = offerAccepted(honestDevice, {{"f", lookalike, 5}});
  ASSERT_EQ(session.tokens.count("f"), 1u);
  ASSERT_EQ(post(honestDevice, uploadTarget(session, "f"), "hello").status, 200);
  // Closes its stdin, so it ends as a quit would, not as a crash.
  receiver->stop();

  // The next start sweeps the partial files an earlier run left, at its first save.
  start();
  const AcceptedOffer next = offerAccepted(honestDevice, {{"g", "later.txt", 3}});
  ASSERT_EQ(next.tokens.count("g"), 1u);
  ASSERT_EQ(post(honestDevice, uploadTarget(next, "g"), "abc").status, 200);
  // The expected saved name has the leading dot replaced by an underscore.
  const std::string kept = "_" + lookalike.substr(1);
  EXPECT_EQ(destinationEntries(), (std::set<std::string>{kept, "later.txt"}));
  EXPECT_EQ(readAll(destination() / kept), "hello");
}

TEST_F(HostileTest, upload_shorter_than_offered_is_not_saved_even_when_its_length_header_agrees) {
  start();
  const AcceptedOffer session = offerAccepted(honestDevice, {{"f", "report.pdf", 1000}});
  ASSERT_EQ(session.tokens.count("f"), 1u);

  // 600 bytes with a matching Content-Length, against 1000 offered.
  const Reply reply = post(honestDevice, uploadTarget(session, "f"), pattern(600));

  EXPECT_NE(reply.status, 200);
  // Empty: neither a final file nor any partial file may remain.
  EXPECT_EQ(destinationEntries(), std::set<std::string>{});
}

TEST_F(HostileTest, offer_accepted_but_never_uploaded_does_not_block_new_offers) {
  // A session stall of 1 s sets the session idle time, and its check runs every 250 ms (a quarter
  // of the stall).
  start({"--quick-save", "--session-stall-ms", "1000"});
  offerAccepted(hostileDevice, {{"f", "bait.bin", 1 << 20}});

  // Refused as busy at first; taken once the stalled session has been given up.
  Reply reply;
  const auto deadline = SteadyClock::now() + 8s;
  do {
    // Sleeps before every try, including the first, so at most about 32 tries fit in the 8 s.
    std::this_thread::sleep_for(250ms);
    reply = post(honestDevice, offerPath, offer({{"a", "a.txt", 3}}));
  } while (reply.status == 409 && SteadyClock::now() < deadline);

  EXPECT_EQ(reply.status, 200) << "still refused 8 s after the offer stalled: " << reply.body;
  EXPECT_TRUE(receiver->alive());
}

}  // namespace
}  // namespace kestrow::hostile
