#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/model/cross_file.h"
#include "core/model/log_entry.h"
#include "core/model/nearby_devices_state.h"
#include "core/model/network_state.h"
#include "core/model/send_mode.h"
#include "core/model/send_session_state.h"
#include "core/model/server_state.h"

namespace kestrow {
namespace {

// Live handles are only compared by identity here, never used; distinct addresses stand in for them.
template <class Handle>
std::shared_ptr<Handle> standInHandle() {
  auto owner = std::make_shared<int>(0);
  return std::shared_ptr<Handle>(owner, reinterpret_cast<Handle*>(owner.get()));
}

FileDto textFile(std::optional<std::string> preview) {
  return FileDto{.id = "f1", .fileName = "m.txt", .size = 5, .fileType = FileType::text, .preview = preview};
}

ReceiveSessionState sessionWith(std::vector<FileDto> files) {
  ReceiveSessionState session{.sessionId = "s", .senderAlias = "Peer"};
  for (auto& file : files) session.files.insertOrAssign(file.id, ReceivingFile{.file = file});
  return session;
}

TEST(FileStatuses, finished_or_error_only_when_nothing_is_queued_or_moving) {
  using S = FileStatus;
  EXPECT_TRUE(isFinishedOrError(std::vector<S>{}));
  EXPECT_TRUE(isFinishedOrError(std::vector<S>{S::finished, S::skipped}));
  EXPECT_TRUE(isFinishedOrError(std::vector<S>{S::failed}));
  EXPECT_FALSE(isFinishedOrError(std::vector<S>{S::finished, S::queue}));
  EXPECT_FALSE(isFinishedOrError(std::vector<S>{S::sending}));
}

TEST(ReceiveSession, message_is_the_preview_of_a_single_text_file) {
  EXPECT_EQ(sessionWith({textFile("hello")}).message(), "hello");
  EXPECT_EQ(sessionWith({textFile(std::nullopt)}).message(), std::nullopt);
  FileDto second = textFile("b");
  second.id = "f2";
  EXPECT_EQ(sessionWith({textFile("a"), second}).message(), std::nullopt);
  FileDto image = textFile("a");
  image.fileType = FileType::image;
  EXPECT_EQ(sessionWith({image}).message(), std::nullopt);
}

TEST(ReceiveSession, sessions_differing_only_in_their_answer_channel_are_not_equal) {
  const auto channel = standInHandle<ReceiveResponseChannel>();
  ReceiveSessionState a = sessionWith({textFile("x")});
  ReceiveSessionState b = sessionWith({textFile("x")});
  a.responseHandler = channel;
  b.responseHandler = standInHandle<ReceiveResponseChannel>();
  EXPECT_NE(a, b);
  b.responseHandler = channel;
  EXPECT_EQ(a, b);
  EXPECT_EQ(hashOf(a), hashOf(b));
}

TEST(ServerStateCopy, clearing_and_keeping_the_session) {
  const ServerState state{.httpServer = standInHandle<SimpleServer>(),
                          .alias = "Me",
                          .port = 7826,
                          .session = sessionWith({textFile("x")})};
  ServerState cleared = state;
  cleared.session.reset();
  EXPECT_FALSE(cleared.session);
  EXPECT_TRUE(state.session);
  ServerState renamed = state;
  renamed.alias = "Other";
  EXPECT_EQ(renamed.session, state.session);
  EXPECT_EQ(renamed.httpServer, state.httpServer);
  EXPECT_NE(renamed, state);
}

TEST(StateRecords, maps_compare_by_content_whatever_their_order) {
  NearbyDevicesState a, b;
  const Device one{.id = "1", .ip = "10.0.0.1"};
  const Device two{.id = "2", .ip = "10.0.0.2"};
  a.devices.insertOrAssign(one.ip, one);
  a.devices.insertOrAssign(two.ip, two);
  b.devices.insertOrAssign(two.ip, two);
  b.devices.insertOrAssign(one.ip, one);
  EXPECT_EQ(a, b);
  EXPECT_EQ(hashOf(a), hashOf(b));
  Device renamed = one;
  renamed.alias = "new";
  b.devices.insertOrAssign(renamed.ip, renamed);
  EXPECT_NE(a, b);
  EXPECT_EQ(b.devices.keys(), (std::vector<std::string>{"10.0.0.2", "10.0.0.1"}));
}

TEST(StateRecords, text_forms_never_show_tokens_pins_or_byte_contents) {
  const SendingFile sending{.file = textFile("hi"),
                            .token = "upload-token",
                            .thumbnail = SharedBytes(std::vector<std::uint8_t>(5, 7))};
  EXPECT_EQ(
      toString(sending),
      "SendingFile(file: FileDto(id: f1, fileName: m.txt, size: 5, fileType: FileType.text, hash: null, "
      "preview: hi, metadata: null, legacy: false), status: FileStatus.queue, token: ***, thumbnail: 5, "
      "asset: null, path: null, bytes: null, errorMessage: null)");

  const WebSendState web{.autoAccept = true, .pin = "1234", .pinAttempts = {{"10.0.0.7", 2}}};
  EXPECT_EQ(toString(web),
            "WebSendState(sessions: {}, files: {}, autoAccept: true, pin: ***, pinAttempts: {10.0.0.7: 2})");

  const ReceivingFile receiving{.file = textFile(std::nullopt), .token = "t0k"};
  EXPECT_EQ(toString(receiving).find("t0k"), std::string::npos);
}

TEST(StateRecords, send_session_text_form_lists_every_field_in_order) {
  SendSessionState session{.sessionId = "s1", .target = Device{.id = "d"}};
  session.cancelToken = standInHandle<CancelToken>();
  const std::string text = toString(session);
  EXPECT_EQ(text.rfind("SendSessionState(sessionId: s1, remoteSessionId: null, background: false, "
                       "status: SessionStatus.waiting, target: Device(id: d, ",
                       0),
            0u);
  EXPECT_NE(text.find("files: {}, startTime: null, endTime: null, cancelToken: Instance of 'CancelToken', "
                      "errorMessage: null)"),
            std::string::npos);
}

TEST(CrossFiles, equal_only_when_byte_contents_are_equal) {
  const CrossFile a{
      .name = "a.txt", .fileType = FileType::text, .size = 3, .bytes = SharedBytes::fromText("abc")};
  CrossFile b = a;
  b.bytes = SharedBytes::fromText("abc");
  EXPECT_EQ(a, b);
  EXPECT_EQ(hashOf(a), hashOf(b));
  b.bytes = SharedBytes::fromText("abd");
  EXPECT_NE(a, b);
  b.bytes.reset();
  EXPECT_NE(a, b);
}

TEST(CrossFiles, text_form_shows_lengths_and_no_times) {
  const CrossFile file{.name = "big.bin",
                       .fileType = FileType::other,
                       .size = 1024,
                       .bytes = SharedBytes(std::vector<std::uint8_t>(1024, 1)),
                       .lastModified = DateTime::utc(2024, 1, 1)};
  EXPECT_EQ(toString(file),
            "CrossFile(name: big.bin, fileType: FileType.other, size: 1024, thumbnail: null, asset: null, "
            "path: null, bytes: 1024)");
}

TEST(SmallStates, initial_values_and_send_mode_names) {
  EXPECT_EQ(NetworkState{}, (NetworkState{.localIps = {}, .initialized = false}));
  EXPECT_NE(NetworkState{}, (NetworkState{.localIps = {}, .initialized = true}));
  EXPECT_EQ(enumFromNameOr("everything", SendMode::single), SendMode::single);
  EXPECT_EQ(enumFromNameOr("link", SendMode::single), SendMode::link);
  EXPECT_EQ(toString(SendMode::multiple), "SendMode.multiple");
  EXPECT_EQ(
      toString(LogEntry{.timestamp = DateTime::utc(2024, 1, 1), .log = "x"}).rfind("LogEntry(timestamp: ", 0),
      0u);
}

}  // namespace
}  // namespace kestrow
