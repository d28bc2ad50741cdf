/*
 * Drives SendNotifier end to end against a TestReceiver peer that shares the test's CoreLoop. Each
 * test then checks which requests reached the peer, what landed in its directory, and how session
 * state, progress, history, pages and tabs ended up. The fixture starts the loop and an HTTP
 * client, builds the notifier and its SendFlow on first use, and routes every port callback into
 * plain fields that the tests read afterwards. A session runs as a coroutine on the loop and is
 * joined through a future, and state is read through loop.callSync. A few standalone tests cover
 * session snapshots and error texts.
 */
#include "core/net/send/send_notifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <chrono>
#include <future>

#include "core/features/transfer/send_flow.h"
#include "core/net/http/http_client.h"
#include "support/fake_ui_port.h"
#include "support/json_texts.h"
#include "support/run_on.h"
#include "support/tab_recorder.h"
#include "test_receiver.h"

namespace kestrow {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::FakeUiPort;
using testing::runOn;
using testing::TempDir;
using testing::TestReceiver;

// Runs a coroutine on the loop and returns a future that becomes ready when the coroutine ends,
// carrying any exception it threw, so a blocking get() on the test thread rethrows failures. The
// promise sits in a shared_ptr so the completion lambda, which outlives this call, owns it.
std::future<void> spawn(CoreLoop& loop, asio::awaitable<void> task) {
  auto promise = std::make_shared<std::promise<void>>();
  auto future = promise->get_future();
  asio::co_spawn(loop.context(), std::move(task), [promise](std::exception_ptr error) {
    if (error) {
      promise->set_exception(error);
    } else {
      promise->set_value();
    }
  });
  return future;
}

class SendNotifierTest : public ::testing::Test {
 protected:
  // The loop has to be running before any receiver exists, because TestReceiver's constructor
  // starts its server through loop.callSync.
  void SetUp() override {
    loop.start();
    client = createHttpClient(30s, std::nullopt);
  }
  // The receiver is destroyed before the loop stops because its destructor cancels the parked
  // timers and closes the server through loop.callSync, which needs a running loop.
  void TearDown() override {
    receiver.reset();
    loop.stop();
  }

  // Plain HTTP by default; the parameterised tests pass true to serve over TLS with the shared
  // test identity.
  void startReceiver(bool https = false) {
    receiver = std::make_unique<TestReceiver>(loop, inbox.path(), https);
  }

  // The other holders of the sending side: the test's client and own device, and records of what was
  // reported.
  class RecordingPorts final : public SendPorts {
   public:
    explicit RecordingPorts(SendNotifierTest& test) : _test(test) {}
    std::shared_ptr<const HttpClient> transferClient() override { return _test.client; }
    std::shared_ptr<const HttpClient> discoveryClient() override { return _test.client; }
    Device ownDevice() override {
      Device own;
      own.alias = "Bright Owl";
      own.version = "2.0";
      own.port = 7826;
      own.https = true;
      own.fingerprint = "OWNFINGERPRINT";
      return own;
    }
    std::optional<std::string> deviceUuid() override { return "own-uuid"; }
    // Read on every call, so a test sets the field before send and the ports report it from then
    // on.
    SendMode sendMode() override { return _test.sendMode; }
    // Keeps every published value per file id so tests can check order, throttling and the final
    // 1.0; the second argument is ignored.
    void setProgress(const std::string& fileId, const std::string&, double value) override {
      _test.progress[fileId].push_back(value);
    }
    void removeProgress(const std::string& id) override { _test.removedProgress.push_back(id); }
    void removeAllProgress() override {}
    void addSendHistory(const AddSendHistoryEntryAction& a) override { _test.history.push_back(a); }
    void clearSelection() override { ++_test.selectionCleared; }

   private:
    SendNotifierTest& _test;
  };

  // Builds the SendFlow and SendNotifier on the first call and returns the same instance
  // afterwards, so options and clock take effect only on that first call. A test wanting its own
  // values must call this before send. The first option is the pause before a PIN dialog (40 ms
  // twice gives at least 80 ms below) and the second is the least gap between progress reports.
  SendNotifier& notifier(SendOptions options = {0ms, 100ms}, const Clock& clock = Clock::system()) {
    if (_notifier) return *_notifier;
    // Only event names are kept, which tests compare with names such as events::closeTransferPage.
    _flow = std::make_unique<SendFlow>(ui, tabs, [this](AnyEvent e) { events.push_back(e.name); });
    _notifier = std::make_unique<SendNotifier>(loop.context().get_executor(), _ports, *_flow, clock, options);
    return *_notifier;
  }

  // Writes the content into the outbox and describes the item by path, with the size taken from
  // the content, so the bytes come from disk and deleting or growing the file afterwards makes
  // them unreadable as offered.
  CrossFile fileItem(const std::string& name, const std::string& content) {
    const auto path = outbox.path() / name;
    testing::writeFile(path, content);
    CrossFile item;
    item.name = name;
    item.fileType = FileType::text;
    item.size = static_cast<std::int64_t>(content.size());
    item.path = path.string();
    return item;
  }
  // Carries its bytes in memory with no path and is always named note.txt, which is the name the
  // receiver stores it under.
  static CrossFile textItem(const std::string& text) {
    CrossFile item;
    item.name = "note.txt";
    item.fileType = FileType::text;
    item.size = static_cast<std::int64_t>(text.size());
    item.bytes = SharedBytes::fromText(text);
    return item;
  }

  // Blocks the test thread until the whole session coroutine has finished on the loop; anything it
  // threw is rethrown by get().
  void send(std::vector<CrossFile> items, Device target, bool background = false, bool autoFinish = false) {
    spawn(loop, notifier().startSession(background, std::move(items), std::move(target), autoFinish)).get();
  }

  // The one session left in the state.
  SendSessionState only() {
    // Read on the loop thread, which owns the notifier's state; a count other than one fails the
    // expectation.
    return loop.callSync([&] {
      EXPECT_EQ(notifier().state()->size(), 1u);
      return notifier().state()->begin()->second;
    });
  }
  // Statuses in the order of s.files, which the tests compare position by position with the order
  // the items were passed in.
  std::vector<FileStatus> statuses(const SendSessionState& s) {
    std::vector<FileStatus> out;
    for (const auto& [id, f] : s.files) out.push_back(f.status);
    return out;
  }

  // Declared first, so it is destroyed after every other member, including the notifier that was
  // given its executor.
  CoreLoop loop;
  TempDir inbox;
  TempDir outbox;
  std::shared_ptr<const HttpClient> client;
  std::unique_ptr<TestReceiver> receiver;
  FakeUiPort ui;
  // Tests set this before a send to choose the mode the ports report.
  SendMode sendMode = SendMode::single;
  std::map<std::string, std::vector<double>> progress;
  std::vector<std::string> removedProgress;
  std::vector<AddSendHistoryEntryAction> history;
  std::vector<std::string> events;
  int selectionCleared = 0;
  testing::TabRecorder tabs;

 private:
  // Holds a reference to the fixture and reads its fields only when called; declared before _flow
  // and _notifier so it outlives the notifier it is handed to.
  RecordingPorts _ports{*this};
  std::unique_ptr<SendFlow> _flow;
  std::unique_ptr<SendNotifier> _notifier;
};

// Runs the same tests over plain HTTP (false) and over TLS (true); the bool reaches startReceiver.
class SendOverBothSchemes : public SendNotifierTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SendOverBothSchemes, chosen_files_and_a_text_arrive_byte_for_byte_and_enter_the_send_history) {
  startReceiver(GetParam());
  // 3 MiB plus 17 bytes, 3145745 in all, so the data does not end on a whole piece; the pattern
  // i*31+7 makes a dropped or shifted range show in the byte comparison.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + 7);
  // Covers all three kinds of source: a large file, a zero-length file and an in-memory text.
  send({fileItem("photo.bin", big), fileItem("empty.txt", ""), textItem("hello there")}, receiver->device());

  const auto s = only();
  EXPECT_EQ(s.status, SessionStatus::finished);
  EXPECT_EQ(statuses(s), (std::vector{FileStatus::finished, FileStatus::finished, FileStatus::finished}));
  EXPECT_EQ(testing::readFile(inbox.path() / "photo.bin"), big);
  EXPECT_EQ(testing::readFile(inbox.path() / "empty.txt"), "");
  EXPECT_EQ(testing::readFile(inbox.path() / "note.txt"), "hello there");
  EXPECT_TRUE(s.startTime && s.endTime);
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0].fileName, "photo.bin");
  // senderAlias holds the alias from receiver->device(), the peer's name, not the own device's.
  EXPECT_EQ(history[0].senderAlias, "Quiet Fox");
  for (const auto& [id, values] : progress) EXPECT_EQ(values.back(), 1.0);
  // Two pages opened for a foreground send: the send page, then the progress page.
  EXPECT_EQ(ui.names("push"), (std::vector<std::string>{"/SendPage", "/ProgressPage"}));

  const auto& offer = receiver->offers.at(0);
  EXPECT_EQ(offer.info.alias, "Bright Owl");
  EXPECT_EQ(offer.info.uuid, "own-uuid");
  EXPECT_EQ(offer.info.protocol, ProtocolType::https);
  // requests[0] is the offer, so index 1 is the first upload.
  const auto& upload = receiver->requests.at(1);
  EXPECT_EQ(upload.path, "/api/Zephrin/v2/upload");
  // TestReceiver answers every accepted v2 offer with the session id remote-session, and uploads
  // must carry it back.
  EXPECT_EQ(upload.query.at("sessionId"), "remote-session");
  EXPECT_EQ(upload.query.at("isChat"), "false");
}
TEST_P(SendOverBothSchemes, the_uploads_of_a_session_share_one_connection) {
  startReceiver(GetParam());
  std::vector<CrossFile> items;
  // Twelve lengths from 100 to 111, so each received file is checked against its own content.
  for (int i = 0; i < 12; ++i)
    items.push_back(fileItem("f" + std::to_string(i) + ".bin", std::string(100 + i, 'x')));
  send(items, receiver->device());

  EXPECT_EQ(only().status, SessionStatus::finished);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(testing::readFile(inbox.path() / ("f" + std::to_string(i) + ".bin")),
              std::string(100 + i, 'x'));
  }
  // One for the offer, one for all twelve uploads.
  EXPECT_EQ(receiver->acceptedConnections(), 2u);
}

INSTANTIATE_TEST_SUITE_P(HttpAndHttps, SendOverBothSchemes, ::testing::Values(false, true));

// A clock whose every reading is 60 ms after the one before.
class SteppingClock final : public Clock {
 public:
  // Wall time stays at the epoch; only steadyNow advances.
  std::chrono::system_clock::time_point now() const override {
    return std::chrono::system_clock::time_point{};
  }
  std::chrono::steady_clock::time_point steadyNow() const override {
    // Each reading adds 60 ms: the first returns 60 ms, the second 120 ms, the third 180 ms. With
    // a 100 ms gap, a report passes at about every second reading.
    return std::chrono::steady_clock::time_point{} + 60ms * ++_readings;
  }

 private:
  // Atomic and mutable because the readers are const and are called on the loop thread while the
  // test thread owns the clock.
  mutable std::atomic<int> _readings{0};
};

TEST_F(SendNotifierTest, progress_of_a_file_is_published_at_most_every_100_ms_and_ends_at_one) {
  startReceiver();
  SteppingClock clock;
  notifier({0ms, 100ms}, clock);
  // 2 << 20 is 2 MiB, which is the 16 pieces of 128 KiB the comment below counts.
  send({fileItem("big.bin", std::string(2 << 20, 'p'))}, receiver->device());

  ASSERT_EQ(progress.size(), 1u);
  const auto& values = progress.begin()->second;
  // 16 pieces of 128 KiB were reported; with 60 ms between readings every other one gets through.
  EXPECT_GE(values.size(), 5u);
  // A range, not an exact count: every second piece gives about 8 reports, and the test does not
  // fix how many clock readings each piece costs.
  EXPECT_LE(values.size(), 10u);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  EXPECT_EQ(values.back(), 1.0);
  EXPECT_LT(values.front(), 1.0);
}

TEST_F(SendNotifierTest, a_peer_presenting_another_certificate_gets_nothing) {
  startReceiver(true);
  auto target = receiver->device();
  // Sixty-four 'A' characters cannot match the receiver's certificate, so the send must stop
  // before the receiver records any request.
  target.fingerprint = std::string(64, 'A');
  send({fileItem("a.txt", "secret")}, target);

  const auto s = only();
  EXPECT_EQ(s.status, SessionStatus::finishedWithErrors);
  EXPECT_NE(s.errorMessage.value_or("").find("fingerprint"), std::string::npos);
  EXPECT_TRUE(receiver->requests.empty());
}

TEST_F(SendNotifierTest, refusals_and_failures_of_the_offer_become_the_session_status) {
  struct Case {
    int status;
    std::string body;
    SessionStatus expected;
    std::optional<std::string> message;
  };
  // 403, 409 and 429 each map to a status of their own. Other failures end as finishedWithErrors
  // with "[status] text", using the JSON message field when present and the raw body otherwise, as
  // for 502.
  const std::vector<Case> cases = {
      {403, "{}", SessionStatus::declined, std::nullopt},
      {409, "{}", SessionStatus::recipientBusy, std::nullopt},
      {429, "{}", SessionStatus::tooManyAttempts, std::nullopt},
      {500, R"({"message":"Server is on fire"})", SessionStatus::finishedWithErrors,
       "[500] Server is on fire"},
      {502, "plain words", SessionStatus::finishedWithErrors, "[502] plain words"},
      {200, "not json", SessionStatus::finishedWithErrors, std::nullopt},
  };
  startReceiver();
  // One receiver and notifier serve every case; the session is closed at the end of each so only()
  // sees just the new one.
  for (const auto& c : cases) {
    receiver->offerStatus = c.status;
    receiver->offerBody = c.body;
    send({fileItem("a.txt", "x")}, receiver->device());
    const auto s = only();
    EXPECT_EQ(s.status, c.expected) << c.status;
    if (c.message) {
      EXPECT_EQ(s.errorMessage, c.message);
    } else if (c.status == 200) {
      EXPECT_TRUE(s.errorMessage.has_value());
    }
    loop.callSync([&] { notifier().closeSession(s.sessionId); });
  }
  // One request per case proves no case went on to upload.
  EXPECT_EQ(receiver->paths().size(), cases.size());  // offers only, never an upload
}

TEST_F(SendNotifierTest, a_receiver_answering_with_json_nested_too_deep_fails_the_send_cleanly) {
  startReceiver();
  for (const int status : {200, 500}) {
    receiver->offerStatus = status;
    // 48,000 levels of nesting, sent under both a success and an error status; either way the
    // session must end with an error, not abort the process.
    receiver->offerBody = testing::deeplyNestedObject(48'000);
    send({fileItem("a.txt", "x")}, receiver->device());
    const auto s = only();
    EXPECT_EQ(s.status, SessionStatus::finishedWithErrors) << status;
    EXPECT_TRUE(s.errorMessage.has_value()) << status;
    loop.callSync([&] { notifier().closeSession(s.sessionId); });
  }
}

TEST_F(SendNotifierTest, unreachable_peer_ends_the_session_with_the_error_text) {
  Device nobody;
  nobody.ip = "127.0.0.1";
  nobody.port = 1;  // nothing listens there
  nobody.version = "2.0";
  send({fileItem("a.txt", "x")}, nobody);
  const auto s = only();
  EXPECT_EQ(s.status, SessionStatus::finishedWithErrors);
  EXPECT_FALSE(s.errorMessage.value_or("").empty());
}

TEST_F(SendNotifierTest, pin_dialog_asks_again_with_the_invalid_note_until_the_peer_accepts) {
  startReceiver();
  receiver->pin = "1234";
  // Answers given to the dialogs in turn: a wrong PIN first, then the right one.
  ui.answers = {"1111", "1234"};
  // A 40 ms pause before each PIN dialog, so two dialogs take at least 80 ms.
  notifier({40ms, 100ms});
  const auto started = std::chrono::steady_clock::now();
  send({fileItem("a.txt", "payload")}, receiver->device());

  EXPECT_GE(std::chrono::steady_clock::now() - started, 80ms);  // the pause before each dialog
  std::vector<nlohmann::json> dialogs;
  for (const auto& call : ui.calls)
    if (call.kind == "dialog") dialogs.push_back(call.args);
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0]["invalidPinShown"], false);
  EXPECT_EQ(dialogs[1]["invalidPinShown"], true);
  EXPECT_EQ(dialogs[1]["hideDigits"], true);
  EXPECT_EQ(only().status, SessionStatus::finished);
  // requests[0] is the first offer without a pin, [1] the offer with 1111 and [2] the offer with
  // 1234, after which the upload follows.
  EXPECT_EQ(receiver->requests.at(0).query.count("pin"), 0u);
  EXPECT_EQ(receiver->requests.at(2).query.at("pin"), "1234");
  EXPECT_EQ(testing::readFile(inbox.path() / "a.txt"), "payload");
}

TEST_F(SendNotifierTest, cancelling_the_pin_dialog_cancels_the_send_and_closes_the_transfer_page) {
  startReceiver();
  receiver->pin = "1234";
  // With no answers queued the dialog is closed, which the notifier treats as the sender
  // cancelling.
  send({fileItem("a.txt", "payload")}, receiver->device());
  EXPECT_EQ(only().status, SessionStatus::canceledBySender);
  EXPECT_EQ(events, std::vector<std::string>{events::closeTransferPage});
  // Only the first offer reached the peer: no retry and no upload.
  EXPECT_EQ(receiver->paths(), std::vector<std::string>{"/api/Zephrin/v2/prepare-upload"});
}

// The chat sends its files with the PIN the person gave for the text of the same send: the offer
// carries it, and the person is asked only when the peer refuses it, as after any wrong PIN.
TEST_F(SendNotifierTest, an_offer_given_the_pin_of_its_send_asks_only_when_the_peer_refuses_it) {
  startReceiver();
  receiver->pin = "1234";
  struct Case {
    std::string given;
    std::size_t dialogs;
  };
  // With 1234 the first offer passes and no dialog opens. With 1111 the peer refuses, one dialog
  // opens already showing the invalid note, and its answer 1234 gets through.
  for (const auto& c : {Case{"1234", 0}, Case{"1111", 1}}) {
    ui.calls.clear();
    ui.answers = {"1234"};
    receiver->requests.clear();
    // The last argument is the PIN already given for this send; requests[0] shows it on the very
    // first offer.
    spawn(loop, notifier().startSession(false, {fileItem("a.txt", "payload")}, receiver->device(), false,
                                        nullptr, c.given))
        .get();
    std::vector<nlohmann::json> dialogs;
    for (const auto& call : ui.calls)
      if (call.kind == "dialog") dialogs.push_back(call.args);
    ASSERT_EQ(dialogs.size(), c.dialogs) << c.given;
    if (!dialogs.empty()) EXPECT_EQ(dialogs[0]["invalidPinShown"], true) << c.given;
    EXPECT_EQ(receiver->requests.at(0).query.at("pin"), c.given);
    EXPECT_EQ(testing::readFile(inbox.path() / "a.txt"), "payload") << c.given;
    // Clears the state so the next case starts with no session; requests and UI calls are reset at
    // the top of the loop.
    loop.callSync([&] { notifier().clearAllSessions(); });
  }
}

TEST_F(SendNotifierTest, a_receiver_that_accepts_nothing_brings_back_the_send_tab_and_clears_the_selection) {
  startReceiver();
  for (int status : {200, 204}) {
    // An empty set means the answer carries no tokens at all.
    receiver->acceptPositions = std::set<std::size_t>{};
    // 204 is set in the second round and stays; the 200 round runs first.
    if (status == 204) receiver->offerStatus = 204;
    send({fileItem("a.txt", "x")}, receiver->device());
    EXPECT_TRUE(loop.callSync([&] { return notifier().state()->empty(); })) << status;
  }
  // Each of the two rounds returned to the send tab, cleared the selection, popped to the home
  // page and pushed the send page.
  EXPECT_EQ(tabs.count(HomeTab::send), 2);
  EXPECT_EQ(selectionCleared, 2);
  EXPECT_EQ(ui.names("popUntil"), (std::vector<std::string>{"/HomePage", "/HomePage"}));
  EXPECT_EQ(ui.names("push"), (std::vector<std::string>{"/SendPage", "/SendPage"}));
}

TEST_F(SendNotifierTest, files_the_receiver_left_out_are_skipped_and_the_rest_sent_in_order) {
  startReceiver();
  // Positions 0 and 2 get tokens, so a.txt and c.txt are accepted and b.txt is left out.
  receiver->acceptPositions = std::set<std::size_t>{0, 2};
  sendMode = SendMode::multiple;
  send({fileItem("a.txt", "A"), fileItem("b.txt", "B"), fileItem("c.txt", "C")}, receiver->device());

  const auto s = only();
  EXPECT_EQ(statuses(s), (std::vector{FileStatus::finished, FileStatus::skipped, FileStatus::finished}));
  // The fileId of each upload, in arrival order, gives the order the files were sent in.
  std::vector<std::string> uploaded;
  for (const auto& r : receiver->requests)
    if (r.path.ends_with("/upload")) uploaded.push_back(r.query.at("fileId"));
  ASSERT_EQ(uploaded.size(), 2u);
  EXPECT_EQ(s.files.find(uploaded[0])->file.fileName, "a.txt");
  EXPECT_EQ(s.files.find(uploaded[1])->file.fileName, "c.txt");
  EXPECT_FALSE(std::filesystem::exists(inbox.path() / "b.txt"));
  // The last UI call is the last page opened.
  const auto& page = ui.calls.back();
  EXPECT_EQ(page.name, "/ProgressPage");
  EXPECT_EQ(page.args["appBarVisible"], true);
  EXPECT_EQ(page.args["closeOnExit"], false);
}

TEST_F(SendNotifierTest, tokens_for_files_never_offered_are_ignored) {
  startReceiver();
  // Tokens for ids that were never offered; no upload may use them.
  receiver->strangerIds = {"not-offered", "another"};
  // Repeated for a peer of version 2.1 and one of version 1.0.
  for (const char* version : {"2.1", "1.0"}) {
    // Only strangers: nothing of ours was accepted.
    receiver->acceptPositions = std::set<std::size_t>{};
    const auto sendTabs = tabs.count(HomeTab::send);
    send({fileItem("a.txt", "A")}, receiver->device(version));
    EXPECT_EQ(tabs.count(HomeTab::send), sendTabs + 1) << version;

    // reset() accepts everything again, so b.txt gets a token beside the strangers.
    receiver->acceptPositions.reset();
    send({fileItem("b.txt", "B")}, receiver->device(version));
    EXPECT_EQ(testing::readFile(inbox.path() / "b.txt"), "B") << version;
  }
  for (const auto& r : receiver->requests)
    EXPECT_NE(r.query.count("fileId") ? r.query.at("fileId") : "", "not-offered");
  // Two uploads over both versions: b.txt each time, and a.txt was never accepted.
  EXPECT_EQ(
      std::count_if(receiver->requests.begin(), receiver->requests.end(),
                    [](const auto& r) { return r.path.ends_with("/upload") || r.path.ends_with("/send"); }),
      2);
}

TEST_F(SendNotifierTest, a_version_one_peer_is_addressed_on_the_old_paths_without_a_session_id) {
  startReceiver();
  // device("1.0") makes the peer report version 1.0; the rest of its record is unchanged.
  send({fileItem("a.txt", "old school")}, receiver->device("1.0"));
  EXPECT_EQ(only().status, SessionStatus::finished);
  EXPECT_EQ(receiver->paths(),
            (std::vector<std::string>{"/api/Zephrin/v1/send-request", "/api/Zephrin/v1/send"}));
  EXPECT_EQ(receiver->requests.at(1).query.count("sessionId"), 0u);
  // Old peers know file types by name, not by MIME type.
  EXPECT_EQ(receiver->offerBodies.at(0)["files"].begin().value()["fileType"], "text");
  EXPECT_EQ(testing::readFile(inbox.path() / "a.txt"), "old school");
}

TEST_F(SendNotifierTest, a_failed_upload_does_not_stop_the_next_file) {
  startReceiver();
  // The receiver reads b.txt in full, then answers 500 with the message Disk full.
  receiver->failNames = {"b.txt"};
  send({fileItem("a.txt", "A"), fileItem("b.txt", "B"), fileItem("c.txt", "C")}, receiver->device());

  const auto s = only();
  EXPECT_EQ(s.status, SessionStatus::finishedWithErrors);
  EXPECT_EQ(statuses(s), (std::vector{FileStatus::finished, FileStatus::failed, FileStatus::finished}));
  // The second entry of s.files is b.txt.
  const auto failed = std::next(s.files.begin())->second;
  EXPECT_EQ(failed.errorMessage, "[500] Disk full");
  EXPECT_EQ(testing::readFile(inbox.path() / "c.txt"), "C");
  // Only the two files that finished enter the history.
  EXPECT_EQ(history.size(), 2u);
}

TEST_F(SendNotifierTest, items_that_cannot_be_read_as_offered_fail_with_a_clear_text) {
  startReceiver();
  auto changed = fileItem("changed.txt", "grown since it was chosen");
  // Claims 3 bytes while the file holds 25, so the bytes read no longer match the offer.
  changed.size = 3;
  auto gone = fileItem("gone.txt", "x");
  // Described while it existed, then deleted before the send.
  std::filesystem::remove(*gone.path);
  // Neither a path nor bytes.
  CrossFile nothing;
  nothing.name = "nothing.bin";
  send({changed, gone, nothing}, receiver->device());

  const auto s = only();
  EXPECT_EQ(statuses(s), (std::vector{FileStatus::failed, FileStatus::failed, FileStatus::failed}));
  EXPECT_NE(s.files.begin()->second.errorMessage.value_or("").find("changed since it was chosen"),
            std::string::npos);
  // The offer still goes out; it is the uploads that are absent.
  EXPECT_EQ(receiver->paths().size(), 1u);  // nothing was uploaded
}

TEST_F(SendNotifierTest, one_text_travels_as_preview_but_not_when_sent_with_other_items) {
  startReceiver();
  send({textItem("just this")}, receiver->device());
  send({textItem("this"), fileItem("a.txt", "and that")}, receiver->device());
  // offers[0] belongs to the text sent alone, offers[1] to the text sent with a file.
  EXPECT_EQ(receiver->offers.at(0).files.begin()->second.preview, "just this");
  for (const auto& [id, file] : receiver->offers.at(1).files) EXPECT_FALSE(file.preview.has_value());
}

TEST_F(SendNotifierTest, the_text_form_of_a_session_never_shows_upload_tokens) {
  startReceiver();
  send({fileItem("a.txt", "x")}, receiver->device());
  // TestReceiver builds tokens as token- followed by the file id, so any token in the text would
  // show this prefix.
  const std::string text = toString(only());
  EXPECT_EQ(text.find("token-"), std::string::npos) << text;
  EXPECT_NE(text.find("a.txt"), std::string::npos);
}

TEST_F(SendNotifierTest, a_background_send_without_failures_leaves_no_session_and_opens_no_page) {
  startReceiver();
  // A background send that succeeds removes its session and opens no page.
  send({fileItem("a.txt", "x")}, receiver->device(), /*background=*/true);
  EXPECT_TRUE(loop.callSync([&] { return notifier().state()->empty(); }));
  EXPECT_TRUE(ui.calls.empty());
  EXPECT_EQ(testing::readFile(inbox.path() / "a.txt"), "x");
}

TEST_F(SendNotifierTest, cancelling_during_an_upload_stops_it_tells_the_peer_and_removes_the_session) {
  startReceiver();
  // The receiver holds the first upload after its first chunk and fulfils uploadStarted, so the
  // cancel lands mid-upload.
  receiver->parkUploads = true;
  auto started = receiver->uploadStarted.get_future();
  auto done =
      spawn(loop, notifier().startSession(
                      false, {fileItem("big.bin", std::string(8 << 20, 'x')), fileItem("next.txt", "n")},
                      receiver->device()));
  started.wait();
  // The state's key for the only session is the local id that cancelSession and removeProgress
  // use.
  const std::string id = loop.callSync([&] { return notifier().state()->begin()->first; });
  loop.callSync([&] { notifier().cancelSession(id); });
  done.get();

  EXPECT_TRUE(loop.callSync([&] { return notifier().state()->empty(); }));
  // Progress is removed once, under the session id.
  EXPECT_EQ(removedProgress, std::vector<std::string>{id});
  EXPECT_TRUE(history.empty());
  // The notice to the peer is not awaited; the test waits for it to land.
  for (int i = 0; i < 500 && loop.callSync([&] { return receiver->paths().size(); }) < 3; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  // Copied on the loop, where the receiver appends to it.
  const auto requests = loop.callSync([&] { return receiver->requests; });
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].path, "/api/Zephrin/v2/cancel");
  EXPECT_EQ(requests[2].query.at("sessionId"), "remote-session");
}

// The receiver shows why a session ended by what it hears first: the cancel notice must reach it
// while the upload still runs, or it sees a broken file instead of a cancel by the sender.
TEST_F(SendNotifierTest, a_cancel_tells_the_peer_first_and_stops_the_upload_once_the_peer_answered) {
  startReceiver();
  receiver->parkUploads = true;
  // The cancel notice is recorded and fulfils cancelArrived, but the peer does not answer it until
  // answerCancels().
  receiver->parkCancels = true;
  auto started = receiver->uploadStarted.get_future();
  auto noticed = receiver->cancelArrived.get_future();
  auto done = spawn(loop, notifier().startSession(false, {fileItem("big.bin", std::string(8 << 20, 'x'))},
                                                  receiver->device()));
  started.wait();
  loop.callSync([&] { notifier().cancelSession(notifier().state()->begin()->first); });
  EXPECT_TRUE(loop.callSync([&] { return notifier().state()->empty(); })) << "closed at once on this side";

  noticed.wait();
  // A round on the loop: an upload stopped already would have ended by now.
  loop.callSync([] {});
  // wait_for(0s) only peeks: timeout means the session coroutine is still running, so the upload
  // has not stopped.
  EXPECT_EQ(done.wait_for(0s), std::future_status::timeout)
      << "the upload stopped before the notice was answered";

  // The peer answers now; only after this may the upload stop and the session coroutine end.
  loop.callSync([&] { receiver->answerCancels(); });
  done.get();
  EXPECT_TRUE(history.empty());
}

TEST_F(SendNotifierTest, a_cancel_from_the_receiver_fails_the_current_file_and_sends_no_more) {
  startReceiver();
  receiver->parkUploads = true;
  auto started = receiver->uploadStarted.get_future();
  auto done =
      spawn(loop, notifier().startSession(
                      false, {fileItem("big.bin", std::string(8 << 20, 'x')), fileItem("next.txt", "n")},
                      receiver->device()));
  started.wait();
  // Unlike cancelSession, the session stays in the state with its own status.
  loop.callSync([&] { notifier().cancelSessionByReceiver(notifier().state()->begin()->first); });
  done.get();

  const auto s = only();
  EXPECT_EQ(s.status, SessionStatus::canceledByReceiver);
  EXPECT_TRUE(s.endTime.has_value());
  // big.bin fails and next.txt stays queued: nothing after the cancel is sent.
  EXPECT_EQ(statuses(s), (std::vector{FileStatus::failed, FileStatus::queue}));
  // The offer and the one interrupted upload.
  EXPECT_EQ(receiver->paths().size(), 2u);
}

TEST_F(SendNotifierTest, a_chat_message_reaches_the_peer_only_at_its_own_port) {
  startReceiver();
  EXPECT_TRUE(runOn(loop, notifier().sendMessage(R"({"msg":"hi"})", receiver->device())));
  auto elsewhere = receiver->device();
  // Port 1 has no listener, so nothing is delivered and the result is false.
  elsewhere.port = 1;
  EXPECT_FALSE(runOn(loop, notifier().sendMessage("{}", elsewhere)));
  EXPECT_EQ(receiver->messages, std::vector<std::string>{R"({"msg":"hi"})"});
}

TEST_F(SendNotifierTest, a_chat_message_to_a_peer_with_a_receive_pin_asks_for_it_as_an_offer_does) {
  startReceiver();
  receiver->pin = "1234";
  // A wrong PIN is asked again with the note; the right one delivers the text once.
  ui.answers = {"1111", "1234"};
  // The result tests true when delivered and also carries the PIN that worked.
  const auto delivered = runOn(loop, notifier().sendMessage(R"({"msg":"hi"})", receiver->device()));
  EXPECT_TRUE(delivered);
  EXPECT_EQ(delivered.pin, "1234") << "the files of the same send go with it";
  std::vector<nlohmann::json> dialogs;
  for (const auto& call : ui.calls)
    if (call.kind == "dialog") dialogs.push_back(call.args);
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0]["invalidPinShown"], false);
  EXPECT_EQ(dialogs[1]["invalidPinShown"], true);
  EXPECT_EQ(receiver->requests.at(0).query.count("pin"), 0u);
  EXPECT_EQ(receiver->requests.at(2).query.at("pin"), "1234");
  EXPECT_EQ(receiver->messages, std::vector<std::string>{R"({"msg":"hi"})"});

  // Closing the dialog gives the text up: not delivered.
  ui.calls.clear();
  // No answers queued: the dialog is closed and the text is given up.
  ui.answers.clear();
  const auto givenUp = runOn(loop, notifier().sendMessage(R"({"msg":"again"})", receiver->device()));
  EXPECT_FALSE(givenUp);
  EXPECT_TRUE(givenUp.pinCancelled);
  EXPECT_EQ(receiver->messages.size(), 1u);
}

TEST(SessionSnapshots, a_snapshot_keeps_its_file_statuses_while_later_states_change_them) {
  SendSessionState session;
  session.sessionId = "s";
  // Three files inserted in the order a, b, c, each left at its default status, queue.
  for (const char* id : {"a", "b", "c"}) session.files.insertOrAssign(id, SendingFile{FileDto{.id = id}});
  SendSessions published;
  published.insertOrAssign("s", session);

  // A copy: the changes to next below must not reach published.
  SendSessions next = published;
  next.find("s")->files.find("b")->status = FileStatus::finished;
  next.find("s")->files.erase("c");

  EXPECT_EQ(published.at("s").files.at("b").status, FileStatus::queue);
  EXPECT_EQ(published.at("s").files.size(), 3u);
  EXPECT_EQ(next.at("s").files.at("b").status, FileStatus::finished);
  // keys() keeps insertion order, and the erased key is gone.
  EXPECT_EQ(next.at("s").files.keys(), (std::vector<std::string>{"a", "b"}));
}

TEST(HumanErrorMessage, shows_the_peers_message_or_body_or_the_errors_own_text) {
  // Wraps each error in an exception_ptr, as the notifier receives it.
  auto text = [](auto error) { return SendNotifier::humanErrorMessage(std::make_exception_ptr(error)); };
  EXPECT_EQ(text(PeerAnswerError(403, R"({"message":"Invalid token"})")), "[403] Invalid token");
  EXPECT_EQ(text(PeerAnswerError(500, "oops")), "[500] oops");
  // The message field is not a string, so the whole body is shown.
  EXPECT_EQ(text(PeerAnswerError(500, R"({"message":7})")), R"([500] {"message":7})");
  // The 1000-character body is cut to 300 characters plus an ellipsis after the six-character
  // "[500] " prefix.
  EXPECT_EQ(text(PeerAnswerError(500, std::string(1000, 'x'))).size(), 6 + 300 + std::string("…").size());
  EXPECT_EQ(text(std::runtime_error("Connection refused")), "Connection refused");
  // Where in the sources an error of the socket was noticed is no part of it.
  static constexpr boost::source_location here = BOOST_CURRENT_LOCATION;
  // EPIPE gives the wording "Connection closed (Broken pipe)" after the error's own text.
  EXPECT_EQ(text(boost::system::system_error(
                boost::system::error_code(EPIPE, boost::system::system_category(), &here), "Sending failed")),
            "Sending failed: Connection closed (Broken pipe)");
}

}  // namespace
}  // namespace kestrow
