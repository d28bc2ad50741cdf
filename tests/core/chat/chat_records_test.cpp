/*
 * Checks the chat records: the order ChatOrder::sort gives and that its comparison suits sorting,
 * the keys and round trip of MsgInfo's JSON, and how ChatModel is built from a Device and written
 * to JSON. The helpers build records from a few numbers: chat gives a conversation an online flag,
 * at most one message and a scan time, and order sorts a copy and keeps only the ids.
 */
#include <gtest/gtest.h>

#include "core/chat/chat_model.h"
#include "core/chat/chat_order.h"

namespace kestrow {
namespace {

// Id and send time are both the given number, so a larger argument is a newer message.
MsgInfo message(std::int64_t at) {
  MsgInfo m;
  m.uuid = "peer";
  m.alias = "Peer";
  m.id = at;
  m.sendTime = at;
  m.msg = "x";
  m.ip = "10.0.0.2";
  return m;
}

ChatModel chat(std::string uuid, std::int64_t online, std::optional<std::int64_t> newest,
               std::int64_t scanTime = 0) {
  ChatModel c;
  c.uuid = std::move(uuid);
  c.isOnline = online;
  c.scanTime = scanTime;
  // With one message in front, its send time is the chat's newest; without one the chat counts as
  // having no messages.
  if (newest) c.msgLists.pushFront(message(*newest));
  return c;
}

std::vector<std::string> order(std::vector<ChatModel> chats) {
  ChatOrder::sort(chats);
  std::vector<std::string> ids;
  for (const auto& c : chats) ids.push_back(c.uuid);
  return ids;
}

TEST(ChatOrder, sorts_by_rank_then_newest_conversation_with_a_paired_peer_in_front) {
  struct Case {
    const char* name;
    std::vector<ChatModel> chats;
    std::vector<std::string> expected;
  };
  // The first case fixes the rank order: online with messages, online without, offline with,
  // offline without. A nonzero scan time on an online chat marks it paired and moves it ahead of
  // all, but only while it is online.
  const std::vector<Case> cases = {
      {"ranks",
       {chat("offline-empty", 0, {}), chat("offline-msgs", 0, 5), chat("online-empty", 1, {}),
        chat("online-msgs", 1, 5)},
       {"online-msgs", "online-empty", "offline-msgs", "offline-empty"}},
      {"newest first inside a rank",
       {chat("old", 1, 10), chat("new", 1, 30), chat("mid", 1, 20)},
       {"new", "mid", "old"}},
      {"an odd online flag ranks last",
       {chat("odd", 7, 99), chat("offline-empty", 0, {})},
       {"odd", "offline-empty"}},
      {"a paired peer stands first even at rank 2",
       {chat("online-msgs", 1, 5), chat("paired", 1, {}, 5)},
       {"paired", "online-msgs"}},
      {"a paired but offline peer is not moved",
       {chat("online-msgs", 1, 5), chat("paired-off", 0, {}, 5)},
       {"online-msgs", "paired-off"}},
      // Rank 4 mixes chats with and without messages: those without stay after, in their order.
      {"no messages after messages in one rank, ties keep their order",
       {chat("e1", 3, {}), chat("m1", 3, 4), chat("e2", 3, {}), chat("m2", 3, 8)},
       {"m2", "m1", "e1", "e2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(order(c.chats), c.expected) << c.name;
}

// All nine chats from the online flags 0, 1 and 2 times no message, one at 1 or one at 2 are
// checked over 9 × 9 × 9 = 729 triples, since std::sort needs a strict weak ordering to give a
// defined result.
TEST(ChatOrder, the_comparison_is_a_strict_weak_ordering) {
  std::vector<ChatModel> chats;
  for (std::int64_t online : {0, 1, 2}) {
    for (std::optional<std::int64_t> t :
         {std::optional<std::int64_t>{}, std::optional<std::int64_t>{1}, std::optional<std::int64_t>{2}}) {
      chats.push_back(chat("x", online, t));
    }
  }
  for (const auto& a : chats) {
    EXPECT_FALSE(ChatOrder::before(a, a));
    for (const auto& b : chats) {
      EXPECT_FALSE(ChatOrder::before(a, b) && ChatOrder::before(b, a));
      for (const auto& c : chats) {
        EXPECT_FALSE(ChatOrder::before(a, b) && ChatOrder::before(b, c) && !ChatOrder::before(a, c));
        const bool abEqual = !ChatOrder::before(a, b) && !ChatOrder::before(b, a);
        const bool bcEqual = !ChatOrder::before(b, c) && !ChatOrder::before(c, b);
        const bool acEqual = !ChatOrder::before(a, c) && !ChatOrder::before(c, a);
        EXPECT_FALSE(abEqual && bcEqual && !acEqual);
      }
    }
  }
}

TEST(MsgInfo, writes_its_keys_in_wire_order_with_an_empty_file_name_and_a_null_model) {
  const auto json = message(7).toJson();
  std::vector<std::string> keys;
  // The expected order is not alphabetical, so this passes only while the Json type keeps keys in
  // the order toJson writes them.
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"uuid", "alias", "id", "sendTime", "isRead", "msgType", "msg",
                                            "isSendSuccess", "isMine", "ip", "deviceModel", "deviceType",
                                            "fileName"}));
  EXPECT_TRUE(json["deviceModel"].is_null());
  EXPECT_EQ(json["fileName"], "");
  EXPECT_EQ(MsgInfo::fromJson(json), message(7));
}

// Each of the twelve required keys is removed, then made an array, each on its own copy; fileName
// alone may be missing or null and then reads as an empty text.
TEST(MsgInfo, a_missing_or_mistyped_required_key_fails_the_read) {
  const auto good = message(7).toJson();
  for (const char* key : {"uuid", "alias", "id", "sendTime", "isRead", "msgType", "msg", "isSendSuccess",
                          "isMine", "ip", "deviceModel", "deviceType"}) {
    auto missing = good;
    missing.erase(key);
    EXPECT_THROW(MsgInfo::fromJson(missing), DecodeError) << key << " missing";
    auto mistyped = good;
    mistyped[key] = Json::array();
    EXPECT_THROW(MsgInfo::fromJson(mistyped), DecodeError) << key << " mistyped";
  }
  auto noName = good;
  noName.erase("fileName");
  EXPECT_EQ(MsgInfo::fromJson(noName).fileName, "");
  noName["fileName"] = nullptr;
  EXPECT_EQ(MsgInfo::fromJson(noName).fileName, "");
}

TEST(ChatModel, a_device_becomes_a_chat_that_keeps_the_old_messages_and_the_placeholder_is_offline) {
  Device d{.id = "peer",
           .ip = "10.0.0.2",
           .version = "2.1",
           .port = 7826,
           .https = true,
           .fingerprint = "fp",
           .alias = "Peer",
           .deviceModel = "Pixel",
           .deviceType = DeviceType::mobile,
           .scanTime = 3};
  auto existing = chat("peer", 0, 5);
  existing.unReadCount = 4;
  // The existing chat lends its messages and unread count, the device the rest, and the third
  // argument becomes the modify time; https true and DeviceType::mobile come out as 1.
  const auto c = ChatModel::toChatModel(d, &existing, 1234);
  EXPECT_EQ(c.msgLists, existing.msgLists);
  EXPECT_EQ(c.unReadCount, 4);
  EXPECT_EQ(c.https, 1);
  EXPECT_EQ(c.deviceType, 1);
  EXPECT_EQ(c.isOnline, 1);
  EXPECT_EQ(c.scanTime, 3);
  EXPECT_EQ(c.modifyTime, 1234);
  EXPECT_EQ(c.toDevice().port, 7826);
  // A device with alias "-" and port -1 and no existing chat gives a placeholder, which is built
  // offline.
  d.alias = "-";
  d.port = -1;
  EXPECT_EQ(ChatModel::toChatModel(d, nullptr, 0).isOnline, 0);
}

TEST(ChatModel, an_empty_id_is_written_as_null_and_reads_back_empty) {
  // An empty uuid is written as JSON null, the message list as one JSON text, and reading both
  // back still gives an equal model.
  ChatModel c = chat("", 1, 5);
  const auto json = c.toJson();
  EXPECT_TRUE(json["uuid"].is_null());
  EXPECT_TRUE(json["msgLists"].is_string());
  EXPECT_EQ(ChatModel::fromJson(json), c);
}

}  // namespace
}  // namespace kestrow
