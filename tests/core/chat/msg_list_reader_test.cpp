/*
 * Holds MsgListReader to a reference reading: throughDocument parses the whole stored text,
 * requires an array and decodes each element with MsgInfo::fromJson, naming the first failure
 * under msgLists[i]. messageWith writes one stored message with chosen members changed, left out
 * or repeated, and cases() lists valid, damaged and odd texts with the error each must give. The
 * first test requires read and readAny to match the reference exactly, lets readUsual decline a
 * text but never disagree, and checks readReadable on texts that read whole. The second requires
 * the quick pass to accept what toJson and dump write.
 */
#include "core/chat/msg_list_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/model/record_mapper.h"

namespace kestrow {
namespace {

// What reading a stored message list gives: the messages, or the error's text.
struct Outcome {
  // Empty when the read fails; the defaulted equality compares messages and error together.
  std::vector<MsgInfo> messages;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

// Googletest prints an Outcome with this on failure: the message count, or the error.
void PrintTo(const Outcome& o, std::ostream* out) {
  *out << (o.error.empty() ? std::to_string(o.messages.size()) + " messages" : o.error);
}

// The reading the store did before it had its own reader: a parsed document, then each element in turn.
Outcome throughDocument(const std::string& text) {
  // With no callback and exceptions off, bad text parses to a discarded value, which is not an
  // array, so every syntax error, invalid UTF-8 or trailing text gives the one message below, even
  // when an earlier element is also bad.
  const Json messages = Json::parse(text, nullptr, false);
  if (!messages.is_array()) return {{}, "msgLists: must be the JSON text of an array"};
  Outcome out;
  // The first element that fails ends the read: the messages read so far are dropped and the error
  // is placed under its index, e.g. msgLists[1].ip.
  for (std::size_t i = 0; i < messages.size(); ++i) {
    try {
      out.messages.push_back(MsgInfo::fromJson(messages[i]));
    } catch (const DecodeError& e) {
      return {{}, e.under("msgLists[" + std::to_string(i) + "]").what()};
    }
  }
  return out;
}

// Runs a reader and turns a DecodeError into its text; any other exception passes out and fails
// the test.
template <class Read>
Outcome outcomeOf(Read read) {
  try {
    return {read(), ""};
  } catch (const DecodeError& e) {
    return {{}, e.what()};
  }
}

// One stored message with the given members in place of the usual ones ("-key" leaves a key out).
std::string messageWith(std::initializer_list<std::pair<std::string, std::string>> changes) {
  // Each value is already JSON text; the defaults give a valid message with a null model and an
  // empty file name.
  std::vector<std::pair<std::string, std::string>> members = {{"uuid", R"("peer")"},
                                                              {"alias", R"("Calm Fig")"},
                                                              {"id", "1700000000000"},
                                                              {"sendTime", "1700000000000"},
                                                              {"isRead", "0"},
                                                              {"msgType", "0"},
                                                              {"msg", R"("see you at eight")"},
                                                              {"isSendSuccess", "1"},
                                                              {"isMine", "1"},
                                                              {"ip", R"("192.168.1.20")"},
                                                              {"deviceModel", "null"},
                                                              {"deviceType", "1"},
                                                              {"fileName", R"("")"}};
  // A key starting with "-" is dropped; one starting with "+" is appended without the sign even
  // when present, so {"+id", "7"} writes id twice with 7 last; any other key replaces its value in
  // place, keeping the order, or is appended if new.
  for (const auto& change : changes) {
    const auto& [key, value] = change;
    if (key.starts_with('-')) {
      std::erase_if(members, [&](const auto& m) { return m.first == change.first.substr(1); });
      continue;
    }
    auto it =
        std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == change.first; });
    if (it == members.end() || key.starts_with('+')) {
      members.emplace_back(key.starts_with('+') ? key.substr(1) : key, value);
    } else {
      it->second = value;
    }
  }
  // Members are joined without blanks: a comma goes before each one except the first, when only
  // "{" is written.
  std::string text = "{";
  for (const auto& [key, value] : members)
    text += (text.size() > 1 ? "," : "") + ("\"" + key + "\":" + value);
  return text + "}";
}

const std::string good = messageWith({});

struct Case {
  const char* name;
  std::string text;
  // The reader's error; empty when the list reads.
  std::string error;
};

// Stored lists, as the store writes them and as damage or an older writer may leave them.
const std::vector<Case>& cases() {
  // Built once on first call. The reference decides the errors: for a repeated key only the last
  // value counts, 9223372036854775808 still fits an unsigned 64-bit integer and is out of range
  // while -9223372036854775809 fits none and is not an integer, and with several faults the first
  // key in reading order or the first bad element is named.
  static const std::vector<Case> table = {
      {"empty list", "[]", ""},
      {"written list", "[" + good + "," + messageWith({{"isMine", "0"}, {"isRead", "1"}}) + "]", ""},
      {"blanks everywhere", " \n[ \t" + good + " ,\r\n " + good + " ] \n", ""},
      {"escapes and every plane",
       "[" +
           messageWith(
               {{"msg", R"("line\none \"quoted\" \\ \/ \t\b\f\r \u00e9\u4E2D\u0000 \ud83d\ude00 中文 😀")"}}) +
           "]",
       ""},
      {"a file with its name and model",
       "[" + messageWith({{"msgType", "1"}, {"fileName", R"("a.png")"}, {"deviceModel", R"("Pixel 7")"}}) +
           "]",
       ""},
      {"no file name", "[" + messageWith({{"-fileName", ""}}) + "]", ""},
      {"null file name", "[" + messageWith({{"fileName", "null"}}) + "]", ""},
      {"negative and limit numbers",
       "[" +
           messageWith(
               {{"id", "-9223372036854775808"}, {"sendTime", "9223372036854775807"}, {"isRead", "-0"}}) +
           "]",
       ""},
      {"a key repeated takes its last value",
       "[" + messageWith({{"+id", "7"}, {"+msg", "[1]"}, {"+msg", R"("last")"}}) + "]", ""},
      {"a repeated key's last value decides", "[" + messageWith({{"+id", R"("seven")"}}) + "]",
       "msgLists[0].id: must be an integer"},
      {"an unknown key is ignored", "[" + messageWith({{"+extra", R"({"a":[1,{"b":null}]})"}}) + "]", ""},
      {"byte-order mark", "\xEF\xBB\xBF[" + good + "]", ""},
      {"not JSON", "not json", "msgLists: must be the JSON text of an array"},
      {"empty text", "", "msgLists: must be the JSON text of an array"},
      {"an object", good, "msgLists: must be the JSON text of an array"},
      {"a number", "5", "msgLists: must be the JSON text of an array"},
      {"cut short", "[" + good.substr(0, 40), "msgLists: must be the JSON text of an array"},
      {"trailing comma", "[" + good + ",]", "msgLists: must be the JSON text of an array"},
      {"text after the list", "[" + good + "] x", "msgLists: must be the JSON text of an array"},
      {"two lists", "[][]", "msgLists: must be the JSON text of an array"},
      {"invalid UTF-8", "[" + messageWith({{"msg", "\"\xC0\xAF\""}}) + "]",
       "msgLists: must be the JSON text of an array"},
      {"a lone surrogate", "[" + messageWith({{"msg", R"("\ud83d")"}}) + "]",
       "msgLists: must be the JSON text of an array"},
      {"a raw control character", "[" + messageWith({{"msg", "\"a\x01\""}}) + "]",
       "msgLists: must be the JSON text of an array"},
      {"a leading zero", "[" + messageWith({{"id", "0123"}}) + "]",
       "msgLists: must be the JSON text of an array"},
      // The whole text is checked before any element: a bad element before a syntax error is not the error.
      {"a bad element, then broken text", "[" + messageWith({{"id", "null"}}) + ",{",
       "msgLists: must be the JSON text of an array"},
      {"an element that is not an object", "[" + good + ",[" + good + "]]",
       "msgLists[1]: MsgInfo must be a JSON object"},
      {"a null element", "[null]", "msgLists[0]: MsgInfo must be a JSON object"},
      {"a missing key", "[" + good + "," + messageWith({{"-ip", ""}}) + "]", "msgLists[1].ip: is missing"},
      {"a missing model", "[" + messageWith({{"-deviceModel", ""}}) + "]",
       "msgLists[0].deviceModel: is missing"},
      {"a text as a number", "[" + messageWith({{"alias", "3"}}) + "]", "msgLists[0].alias: must be a text"},
      {"a null text", "[" + messageWith({{"uuid", "null"}}) + "]", "msgLists[0].uuid: must be a text"},
      {"a fraction", "[" + messageWith({{"sendTime", "1.0"}}) + "]",
       "msgLists[0].sendTime: must be an integer"},
      {"an exponent", "[" + messageWith({{"sendTime", "1e3"}}) + "]",
       "msgLists[0].sendTime: must be an integer"},
      {"a flag as a boolean", "[" + messageWith({{"isRead", "true"}}) + "]",
       "msgLists[0].isRead: must be an integer"},
      {"beyond 64 bits", "[" + messageWith({{"id", "9223372036854775808"}}) + "]",
       "msgLists[0].id: is out of range"},
      {"beyond any integer", "[" + messageWith({{"id", "-9223372036854775809"}}) + "]",
       "msgLists[0].id: must be an integer"},
      {"a model as an object", "[" + messageWith({{"deviceModel", "{}"}}) + "]",
       "msgLists[0].deviceModel: must be a text or null"},
      {"a file name as a number", "[" + messageWith({{"fileName", "0"}}) + "]",
       "msgLists[0].fileName: must be a text or null"},
      {"the first complaint in key order",
       "[" + messageWith({{"deviceType", R"("x")"}, {"-alias", ""}}) + "]", "msgLists[0].alias: is missing"},
      {"the first bad element",
       "[" + good + "," + messageWith({{"isMine", "[]"}}) + "," + messageWith({{"-uuid", ""}}) + "]",
       "msgLists[1].isMine: must be an integer"},
  };
  return table;
}

// Each table error is first checked against the reference, so the table cannot drift from it. A
// readUsual answer must come only for a text that reads and equal its messages; readReadable is
// checked only on such texts.
TEST(MsgListReader, reads_every_stored_list_as_a_parsed_document_read_message_by_message_would) {
  for (const auto& c : cases()) {
    const Outcome expected = throughDocument(c.text);
    EXPECT_EQ(expected.error, c.error) << c.name;
    EXPECT_EQ(outcomeOf([&] { return MsgListReader::read(c.text); }), expected) << c.name;
    // Both ways on their own: the complete reader decides every text, the quick pass only agrees.
    EXPECT_EQ(outcomeOf([&] { return MsgListReader::readAny(c.text); }), expected) << c.name;
    if (const auto usual = MsgListReader::readUsual(c.text)) {
      EXPECT_TRUE(expected.error.empty()) << c.name;
      EXPECT_EQ(*usual, expected.messages) << c.name;
    }
    // What can be read of a text is all of it when it can be read whole.
    if (expected.error.empty()) EXPECT_EQ(MsgListReader::readReadable(c.text), expected.messages) << c.name;
  }
}

TEST(MsgListReader, takes_the_quick_pass_for_what_the_store_writes) {
  // The text holds a newline, quotes, wide characters, a DEL and a control byte, and the file
  // message sets a type, a file name and a model, so both members that may be null or empty are
  // written with values.
  MsgInfo text;
  text.uuid = "peer";
  text.alias = "Calm Fig";
  text.id = 1;
  text.sendTime = 2;
  text.msg = "multi\nline \"quoted\" 中文 😀 \x7f\x01";
  text.ip = "192.168.1.20";
  MsgInfo file = text;
  file.msgType = MsgInfo::file;
  file.msg = "/home/mira/Downloads/a.png";
  file.fileName = "a.png";
  file.deviceModel = "Pixel 7";
  Json list = Json::array({text.toJson(), file.toJson()});
  // A compact dump, an indented one and an empty list must each take the quick pass and agree with
  // the reference.
  for (const std::string& stored : {list.dump(), list.dump(2), std::string("[]")}) {
    const auto usual = MsgListReader::readUsual(stored);
    ASSERT_TRUE(usual) << stored;
    EXPECT_EQ(*usual, throughDocument(stored).messages);
  }
}

}  // namespace
}  // namespace kestrow
