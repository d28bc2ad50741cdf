#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/chat/msg_info.h"

namespace kestrow {

// Reads the stored JSON text of a chat's messages (the `msgLists` column) straight into MsgInfo
// values. Opening the chat store reads every chat's text, tens of megabytes for a long history, and
// building a JSON document of it first costs several times the reading itself.
//
// The outcome is exactly that of parsing the text with `Json::parse` and reading each element with
// MsgInfo::fromJson: the same messages, and for a text that cannot be read the same DecodeError.
class MsgListReader {
 public:
  // Throws DecodeError "msgLists: must be the JSON text of an array" when the text is not JSON or not
  // an array, else for the first element that is not a message the error of MsgInfo::fromJson under
  // "msgLists[i]".
  static std::vector<MsgInfo> read(std::string_view text);
  // What can be read of a text that `read` refuses, in order, never throwing: each element that is not
  // a message is left out alone, and where the text stops being JSON (cut short, bytes overwritten)
  // the reading goes on at the next message that begins as this store writes them. A text `read`
  // takes gives the same messages.
  static std::vector<MsgInfo> readReadable(std::string_view text);

  // The two ways `read` takes, open to tests. The usual text, as the store writes it (objects with
  // each message key once, whole numbers, strings in valid UTF-8), is read in one quick pass; for any
  // other text, well-formed or not, that pass answers none and leaves it to the complete reader over
  // nlohmann's parser, which decides everything the quick pass does not.
  static std::optional<std::vector<MsgInfo>> readUsual(std::string_view text);
  static std::vector<MsgInfo> readAny(std::string_view text);
};

}  // namespace kestrow
