/*
 * Checks that toJsonText, which writes a KESTROW_RECORD straight to text, gives exactly what
 * toJson(record).dump() gives, and that both refuse strings that are not valid UTF-8. The records
 * cover every field kind: escapes and control characters, int64 extremes, dates, nested optionals
 * and lists. A RecordOptions specialization also omits nulls and renames a key to one that needs
 * escaping.
 */
#include <gtest/gtest.h>

#include "core/model/file_type.h"
#include "core/model/record_mapper.h"

namespace kestrow {
namespace {

struct Inner {
  std::string name;
  double share = 0;  // real numbers go through the JSON tree
};
KESTROW_RECORD(Inner, (name, share))

// Every kind of field a stored record has.
struct Written {
  std::string text;
  std::optional<std::string> maybe;
  SparseOptional<std::string> sparse;
  bool flag = false;
  std::int64_t size = 0;
  int small = 0;
  FileType type = FileType::other;
  DateTime at;
  std::optional<Inner> inner;
  std::vector<std::string> list;
};
KESTROW_RECORD(Written, (text, maybe, sparse, flag, size, small, type, at, inner, list))

struct Sparse {
  std::string id;
  std::optional<std::int64_t> left;
  std::optional<std::int64_t> right;
};
KESTROW_RECORD(Sparse, (id, left, right))

}  // namespace

// Absent optionals are left out instead of written as null. right is written under a key holding a
// quote, so the key itself must be escaped the way the tree escapes it.
template <>
struct RecordOptions<Sparse> : DefaultRecordOptions {
  static constexpr bool omitNulls = true;
  static std::string_view key(std::string_view field) { return field == "right" ? "r\"ight" : field; }
};

namespace {

// Turns each value into one byte, so byte sequences can be written out directly.
std::string bytes(std::initializer_list<unsigned> values) {
  std::string text;
  for (unsigned v : values) text += static_cast<char>(v);
  return text;
}

TEST(JsonText, records_are_written_as_their_json_tree_dumps) {
  std::string controls;
  // All 32 control characters, each of which must be escaped in JSON text.
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  // at is a negative microsecond count that is not a whole millisecond, so the date text needs
  // microsecond digits.
  Written full{.text = "a \"quoted\" \\ back/slash " + controls + "\x7f end",
               .maybe = "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
               .flag = true,
               .size = std::numeric_limits<std::int64_t>::min(),
               .small = -7,
               .type = FileType::video,
               .at = DateTime::fromMicrosecondsSinceEpoch(-62'135'596'800'000'001, true),
               .inner = Inner{"x", 0.1},
               .list = {"a", "b\n"}};
  full.sparse = std::string("sparse");
  // Text the writer must accept, the largest int64 size and a UTC time with milliseconds.
  const Written edges{.text = bytes({0xc2, 0x80, 0xdf, 0xbf, 0xe0, 0xa0, 0x80, 0xef, 0xbf, 0xbf, 0xf0, 0x90,
                                     0x80, 0x80, 0xf4, 0x8f, 0xbf, 0xbf}),
                      .size = std::numeric_limits<std::int64_t>::max(),
                      .at = DateTime::fromMillisecondsSinceEpoch(1'734'000'000'123, true)};
  // Written{} covers the defaults: empty optionals, an unset SparseOptional, a default DateTime
  // and an empty list.
  for (const Written& record : {Written{}, full, edges}) {
    EXPECT_EQ(toJsonText(record), toJson(record).dump());
  }
  // The four records cover every mix of present and absent optionals. Leaving out either one must
  // still give the separators the tree gives.
  for (const Sparse& record :
       {Sparse{"a", {}, {}}, Sparse{"b", 1, {}}, Sparse{"c", {}, 2}, Sparse{"d", 3, 4}}) {
    EXPECT_EQ(toJsonText(record), toJson(record).dump()) << record.id;
  }
}

TEST(JsonText, text_that_is_not_utf8_is_refused_as_the_json_tree_refuses_it) {
  const std::string cases[] = {
      bytes({0x80}),                    // a continuation alone
      bytes({0xc0, 0x80}),              // overlong
      bytes({0xc1, 0xbf}),              // overlong
      bytes({0xe0, 0x9f, 0xbf}),        // overlong
      bytes({0xed, 0xa0, 0x80}),        // a surrogate
      bytes({0xf0, 0x8f, 0xbf, 0xbf}),  // overlong
      bytes({0xf4, 0x90, 0x80, 0x80}),  // above U+10FFFF
      bytes({0xf5, 0x80, 0x80, 0x80}),
      bytes({0xff}),
      "ok" + bytes({0xe2, 0x82}),  // cut at the end
      bytes({0xe2, 0x28, 0xa1}),   // a continuation missing
  };
  for (const auto& text : cases) {
    const Written record{.text = text};
    // The tree may throw any std::exception, while toJsonText must throw std::invalid_argument
    // specifically.
    EXPECT_THROW(toJson(record).dump(), std::exception);
    EXPECT_THROW(toJsonText(record), std::invalid_argument);
  }
}

}  // namespace
}  // namespace kestrow
