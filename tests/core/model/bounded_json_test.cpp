/*
 * Checks that readBoundedJson and tryReadBoundedJson refuse malformed text, or text past the
 * depth, key or element limits, with a JsonReadError reason. Text within the limits must read to
 * the same tree and the same dump as Json::parse, both as one string and as TextPieces cut into
 * three-byte pieces. A JsonMemberStream receives the members of one root key as they are read, and
 * that key is left empty in the result. The last case decodes a ten-thousand-file offer into
 * PrepareUploadRequestDto and checks that the files keep their order.
 */
#include "core/model/bounded_json.h"

#include <gtest/gtest.h>

#include "core/model/prepare_upload_request_dto.h"
#include "support/json_texts.h"

namespace kestrow {
namespace {

using Reason = JsonReadError::Reason;

// Builds unit repeated times times; reserving first avoids regrowth in the 48,000-level cases.
std::string repeated(std::string_view unit, std::size_t times) {
  std::string text;
  text.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

// Gives depth levels of empty arrays, e.g. nested(2) is "[[]]". Since nested(64) reads and
// nested(65) is too deep under the defaults, the default depth limit admits 64 levels.
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Writes keys k0 to k(keys-1), each holding 0, then puts extra inside the closing brace, e.g.
// objectWithKeys(2) is {"k0":0,"k1":0}. When keys is non-zero, extra must start with a comma.
std::string objectWithKeys(std::size_t keys, const std::string& extra = "") {
  std::string text = "{";
  for (std::size_t i = 0; i < keys; ++i) text += (i > 0 ? ",\"k" : "\"k") + std::to_string(i) + "\":" + "0";
  return text + extra + "}";
}

TEST(BoundedJson, hostile_or_broken_text_fails_with_a_clean_error_instead_of_crashing) {
  struct Case {
    std::string name;
    std::string text;
    JsonLimits limits;
    Reason reason;
  };
  // The container itself counts as an element. "[1,...,10]" is ten numbers plus the array, so
  // eleven values exceed 10. "[[],{},[],{},[]]" is five empty containers plus the outer array, so
  // six values exceed 5.
  const std::vector<Case> cases = {
      {"deep arrays then a key", testing::deeplyNestedObject(48'000), {}, Reason::tooDeep},
      {"deep objects", repeated(R"({"a":)", 48'000) + "1" + repeated("}", 48'000), {}, Reason::tooDeep},
      {"16 MiB of opening brackets", std::string(16 * 1024 * 1024, '['), {}, Reason::tooDeep},
      {"one level past the limit", nested(65), {}, Reason::tooDeep},
      {"160,000 keys", testing::offerWithKeys(160'000), {}, Reason::tooManyKeys},
      {"more keys than asked for", objectWithKeys(3), {.maxObjectKeys = 2}, Reason::tooManyKeys},
      {"more values than asked for", "[1,2,3,4,5,6,7,8,9,10]", {.maxElements = 10}, Reason::tooManyElements},
      {"empty containers count", "[[],{},[],{},[]]", {.maxElements = 5}, Reason::tooManyElements},
      {"empty text", "", {}, Reason::malformed},
      {"unclosed object", R"({"a":1)", {}, Reason::malformed},
      {"trailing comma", "[1,]", {}, Reason::malformed},
      {"text after the value", "{} {}", {}, Reason::malformed},
      {"invalid UTF-8 in a string", "[\"\xff\xfe\"]", {}, Reason::malformed},
      {"number past a double", "[1e999]", {}, Reason::malformed},
      {"comment", "[1] // note", {}, Reason::malformed},
  };
  // Each case goes through both entry points. The throwing one must report the expected reason,
  // and the other must return a result that tests false.
  for (const auto& c : cases) {
    try {
      readBoundedJson(c.text, c.limits);
      // Reached only when the read returns normally, which fails this case.
      ADD_FAILURE() << c.name << ": read without an error";
    } catch (const JsonReadError& error) {
      EXPECT_EQ(error.reason(), c.reason) << c.name << ": " << error.what();
    }
    EXPECT_FALSE(tryReadBoundedJson(c.text, c.limits)) << c.name;
  }
}

// Cuts text into consecutive pieces of size bytes, with the last one shorter; empty text gives no
// pieces. Byte cuts can fall inside escapes and multibyte characters, which the reader has to join
// across pieces.
TextPieces piecesOf(const std::string& text, std::size_t size) {
  TextPieces pieces;
  for (std::size_t at = 0; at < text.size(); at += size) pieces.push_back(text.substr(at, size));
  return pieces;
}

TEST(BoundedJson, values_within_the_limits_read_exactly_as_the_library_parser_reads_them) {
  const std::vector<std::string> texts = {
      "null",
      " true ",
      "-0",
      "18446744073709551615",
      "-9223372036854775808",
      "3.25e-7",
      R"("caf\u00e9 \ud83d\ude00 \" \\ \n")",
      "[]",
      "{}",
      R"({"z":1,"a":[1,"two",3.5,null,false,{"k":{}}],"m":{"y":[],"x":{"w":"v"}}})",
      // A repeated key keeps its first position and takes its last value, with and without the index
      // large objects get.
      R"({"a":1,"b":2,"a":3})",
      objectWithKeys(40, R"(,"k3":"again","k39":{"n":[1]},"new":true)"),
      nested(64),
      testing::offerOfFiles(3),
  };
  // Comparing dumps as well as trees also checks the text each one writes, including key order.
  for (const auto& text : texts) {
    const Json expected = Json::parse(text);
    const Json read = readBoundedJson(text);
    EXPECT_EQ(read, expected) << text.substr(0, 80);
    EXPECT_EQ(read.dump(), expected.dump()) << text.substr(0, 80);
    // The same text in pieces of three bytes (read and let go of one by one) reads the same.
    EXPECT_EQ(readBoundedJson(piecesOf(text, 3)).dump(), expected.dump()) << text.substr(0, 80);
  }
  // A malformed text still throws when split into pieces. No pieces at all read as empty text,
  // which is malformed.
  EXPECT_THROW(readBoundedJson(piecesOf(R"({"a":[1,2}})", 3)), JsonReadError);
  EXPECT_THROW(readBoundedJson(TextPieces{}), JsonReadError);
}

TEST(BoundedJson, the_limits_count_distinct_keys_and_allow_exactly_their_own_value) {
  // The repeated k0 and k1 make four members but only two distinct keys, so a limit of 2 passes.
  EXPECT_NO_THROW(readBoundedJson(objectWithKeys(2, R"(,"k0":1,"k1":2)"), {.maxObjectKeys = 2}));
  // Four numbers plus the array are five values, exactly the limit.
  EXPECT_NO_THROW(readBoundedJson("[1,2,3,4]", {.maxElements = 5}));
  // Three levels pass a limit of three, and one more fails.
  EXPECT_NO_THROW(readBoundedJson(nested(3), {.maxDepth = 3}));
  EXPECT_THROW(readBoundedJson(nested(4), {.maxDepth = 3}), JsonReadError);
}

// The members of one root object go to the stream as they are read; the rest reads as usual.
TEST(BoundedJson, a_streamed_root_member_hands_over_each_value_and_is_left_empty) {
  std::vector<std::string> events;
  // Only a root member named files streams, so the files inside info stays in the tree.
  JsonMemberStream stream{.rootKey = "files",
                          .onBegin = [&] { events.push_back("begin"); },
                          .onMember =
                              [&](std::string&& key, Json&& value) {
                                // An exception thrown from the callback ends the read as its own
                                // type, not as a JsonReadError.
                                if (value.is_string() && value == "stop") throw std::length_error("stopped");
                                events.push_back(key + "=" + value.dump());
                              }};
  const Json read = readBoundedJson(
      R"({"info":{"files":{"x":1}},"files":{"a":{"n":[1,2]},"b":2,"a":3},"files":{"c":4},"z":true})", {},
      &stream);
  // onBegin runs once for each root files member, so the repeated root key starts a second round.
  // The duplicate a inside one object reaches onMember twice, in text order.
  EXPECT_EQ(events, (std::vector<std::string>{"begin", R"(a={"n":[1,2]})", "b=2", "a=3", "begin", "c=4"}));
  // The streamed key stays in the result as an empty object, and the other members read as usual.
  EXPECT_EQ(read, Json::parse(R"({"info":{"files":{"x":1}},"files":{},"z":true})"));

  // Limits hold inside streamed values; what the stream throws ends the reading.
  EXPECT_THROW(readBoundedJson(R"({"files":{"a":)" + nested(10) + "}}", {.maxDepth = 8}, &stream),
               JsonReadError);
  // The callback throws on a before recording it, and b is never reached.
  EXPECT_THROW(readBoundedJson(R"({"files":{"a":"stop","b":1}})", {}, &stream), std::length_error);
  EXPECT_EQ(events.back(), "begin");  // nothing after the throw
}

TEST(BoundedJson, an_offer_of_ten_thousand_files_reads_whole_and_in_order) {
  // The checks below expect the helper's ids file-<index> with size 1000 + index.
  const Json json = readBoundedJson(testing::offerOfFiles(10'000, 100));
  const auto offer = fromJson<PrepareUploadRequestDto>(json);
  ASSERT_EQ(offer.files.size(), 10'000u);
  std::size_t index = 0;
  // Iterating the files follows text order, so index matches each id in turn.
  for (const auto& [id, file] : offer.files) {
    ASSERT_EQ(id, "file-" + std::to_string(index)) << index;
    EXPECT_EQ(file.size, static_cast<std::int64_t>(1000 + index));
    ++index;
  }
  EXPECT_EQ(offer.info.alias, "Sender");
  EXPECT_EQ(offer.files.at("file-9999").metadata->lastModified, DateTime::utc(2024, 5, 1, 10));
}

}  // namespace
}  // namespace kestrow
