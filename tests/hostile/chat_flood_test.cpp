/*
 * Floods the chat route from one device and checks that the receiver limits its rate and stores
 * exactly what it accepted. The test posts 120 distinct texts, counts the 200 and 429 answers, and
 * bounds the accepted ones by the elapsed time, then checks that another device still gets
 * through. After stopping the receiver it opens the chat store read-only and counts texts by
 * prefix across both tables; that count must equal the number accepted.
 */
#include <sqlite3.h>

#include <chrono>

#include "hostile_fixture.h"

namespace kestrow::hostile {
namespace {

const std::string chatPath = "/api/Zephrin/v2/send-message";

// The id also serves as sendTime, so each flood text is distinct, and msg carries the prefix the
// store is later searched by.
std::string chatText(const std::string& author, const std::string& text, std::int64_t id) {
  return nlohmann::json{{"uuid", author},
                        {"alias", "Talker"},
                        {"id", id},
                        {"sendTime", id},
                        {"isRead", 0},
                        {"msgType", 0},
                        {"msg", text},
                        {"isSendSuccess", 1},
                        {"isMine", 0},
                        {"ip", "10.0.0.1"},
                        {"deviceModel", "Linux"},
                        {"deviceType", 2},
                        {"fileName", ""}}
      .dump();
}

// The texts whose body starts with `prefix` in the receiver's chat store, in the chats' rows and
// among the texts appended to them since.
int storedTexts(const fs::path& file, const std::string& prefix) {
  sqlite3* db = nullptr;
  // A failed open gives -1, which no count equals, so the test fails instead of seeing zero texts.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return -1;
  }
  int count = 0;
  auto countIn = [&](const nlohmann::json& message) {
    if (message.is_object() && message.value("msg", "").starts_with(prefix)) ++count;
  };
  // A chats row holds a JSON array of messages and an appended row holds one message; a query that
  // fails to prepare is skipped, leaving the count to the other table.
  for (const char* sql : {"SELECT msgLists FROM chats", "SELECT msg FROM msg_appends"}) {
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) != SQLITE_OK) continue;
    while (sqlite3_step(query) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
      // Parsed without exceptions: a NULL column becomes an empty string, which parses to a
      // discarded value that countIn ignores.
      const auto value = nlohmann::json::parse(text ? text : "", nullptr, false);
      if (value.is_array()) {
        for (const auto& m : value) countIn(m);
      } else {
        countIn(value);
      }
    }
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  return count;
}

class ChatFloodTest : public HostileTest {};

TEST_F(ChatFloodTest,
       a_device_flooding_the_chat_is_answered_429_past_its_budget_and_nothing_past_it_is_stored) {
  start({"--peer-routes"});
  int stored = 0;
  int refused = 0;
  const auto begun = std::chrono::steady_clock::now();
  for (int i = 0; i < 120; ++i) {
    const Reply reply =
        post(hostileDevice, chatPath, chatText("flooder", "flood " + std::to_string(i), 1000 + i));
    if (reply.status == 200) {
      ++stored;
    } else {
      ASSERT_EQ(reply.status, 429) << reply.body;
      ++refused;
    }
  }
  // Worked bound: 120 posts taking 4.3 s allow at most 30 + 8 + 1 = 39 stored texts.
  const auto seconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun)
          .count() /
      1000.0;
  // A burst of 30, then two a second.
  EXPECT_GE(stored, 30);
  EXPECT_LE(stored, 30 + static_cast<int>(seconds * 2) + 1);
  EXPECT_GT(refused, 0);
  // Another device's texts are still taken meanwhile.
  EXPECT_EQ(post(honestDevice, chatPath, chatText("honest", "honest hello", 5)).status, 200);

  // Stopped first, so the store is read after the receiver has finished writing it.
  receiver->stop();
  const fs::path store = home() / "data" / "chat1.db";
  EXPECT_EQ(storedTexts(store, "flood "), stored);
  EXPECT_EQ(storedTexts(store, "honest hello"), 1);
}

}  // namespace
}  // namespace kestrow::hostile
