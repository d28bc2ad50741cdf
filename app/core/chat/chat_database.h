#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/chat/chat_model.h"

namespace kestrow {

class SqliteConnection;

// One chat to write: whole, or, when `added` is set, its row's other columns and its newest `added`
// messages, which are appended to what is stored without writing the older messages again.
struct ChatWrite {
  std::shared_ptr<const ChatModel> chat;
  std::optional<std::size_t> added;
};

// The chat store: one row per chat in the table "chats" of an SQLite file. It only opens, creates or
// migrates, writes, reads and deletes rows; the rules of when chats change are the chat controller's.
// A message added to a stored chat goes to the table "msg_appends" (its JSON text, as in the row's
// list) instead of rewriting the chat's whole list; reading the chats folds them back into their
// rows, so that "chats" alone holds everything again after every start.
// A read shows what the store still holds: a value of a row that cannot be read takes a plain default
// (or what the device's newest text tells), a message that cannot be read is left out alone, and
// texts appended to a chat whose row cannot be read make that chat. What cannot be read is never
// written over nor deleted by a later write: a chat's row read only in part is copied as it is into
// the table "damaged_chats" before its chat is written again (or deleted), and an appended text that
// cannot be read stays where it is. A row whose id cannot be read is left as it is.
// Nor is a chat's row replaced by a write that did not read it: a chat written whole whose row this
// connection has not read (the store could not be read when the chats were loaded) keeps the stored
// messages behind the written ones.
// Used from one thread at a time (the chat controller keeps it off the user interface and off the
// networking loop).
class ChatDatabase {
 public:
  static constexpr const char* fileName = "chat1.db";

  // What opening found.
  enum class Opening { created, kept, migrated };

  // Opens or creates the file and brings the table to its current shape. Throws SqliteError when the
  // file cannot be opened or the table cannot be made, or when the file is damaged (`damaged()`);
  // a failed migration leaves the old table whole.
  explicit ChatDatabase(const std::filesystem::path& file);
  // Opens a damaged file as it is, for `salvageChats` only: nothing is checked, made or changed.
  struct Salvage {
    // Nothing of the file is written, not even by SQLite on closing it: a copy made only to be read.
    bool readOnly = false;
  };
  ChatDatabase(const std::filesystem::path& file, Salvage);
  ~ChatDatabase();
  ChatDatabase(const ChatDatabase&) = delete;
  ChatDatabase& operator=(const ChatDatabase&) = delete;

  Opening opening() const { return _opening; }

  // Writes each chat whole, replacing its row or adding one, all in one transaction. A chat without
  // an id is not written.
  void updateChats(const std::vector<ChatModel>& chats);
  // The same for chats held shared (the chat controller's, which it then need not copy, messages and
  // all, on its own loop to have them written).
  void updateChats(const std::vector<std::shared_ptr<const ChatModel>>& chats);
  void updateChat(const ChatModel& chat) { updateChats({chat}); }
  // All in one transaction. An append to a chat that has no row writes the chat whole; an append to a
  // chat whose row this connection has not read adds the texts only, and the row keeps its values. A
  // chat whose row the last read read only in part is written whole too, after its row was kept in
  // "damaged_chats". A chat written whole whose stored row and texts were not read by this connection
  // is merged with them (ChatModel::mergeStored).
  void writeChats(const std::vector<ChatWrite>& writes);
  // Every stored chat in chat order, with what can be read of it; what cannot is told in a warning and
  // left as it is in the store until the chat is written again.
  std::vector<ChatModel> getAllChats();
  // The same from a damaged file: every row and appended text that can still be read by its rowid,
  // past any number of damaged parts and a row's values one by one. Throws only when nothing can be
  // read.
  std::vector<ChatModel> salvageChats();
  // Removes the chat's row and the appended texts read into it; a row read only in part goes to
  // "damaged_chats", and the chat's appended texts that cannot be read stay, also of a chat that this
  // connection has not read.
  void deleteChat(const std::string& uuid);

  static void sortAllChat(std::vector<ChatModel>& chats);

 private:
  Opening createDatabase();
  void migrate();
  std::vector<ChatModel> readChats(bool salvage);
  void keepDamagedRow(const std::string& uuid);
  void clearAppended(const std::string& uuid);
  bool rowExists(const std::string& uuid);
  // The chat as its row and appended texts hold it, none when neither is there; `partlyRead` tells
  // that its row could be read only in part.
  std::optional<ChatModel> storedChat(const std::string& uuid, bool& partlyRead);

  std::unique_ptr<SqliteConnection> _db;
  Opening _opening = Opening::kept;
  // What the last read could not read: the ids of the chats whose rows it read only in part, and per
  // chat id the appended texts it could not read (by their "seq").
  std::set<std::string, std::less<>> _partlyRead;
  std::map<std::string, std::set<std::int64_t>, std::less<>> _damagedTexts;
  // The chats whose stored state this connection knows: the ones the last read read, and the ones it
  // wrote where nothing was stored.
  std::set<std::string, std::less<>> _known;
};

}  // namespace kestrow
