#include <gtest/gtest.h>

#include "core/model/is_message_hook.h"
#include "core/model/record_mapper.h"

namespace kestrow {
namespace {

// A stored record of the kind other subsystems declare: an optional field with a default, a decode
// hook and a secret.
struct StoredEntry {
  std::string id;
  bool pinned = false;
  bool flag = false;
  std::optional<std::string> token;
  std::vector<std::int64_t> counts;

  bool operator==(const StoredEntry&) const = default;
};
KESTROW_RECORD(StoredEntry, (id, pinned, flag, token, counts))

}  // namespace

template <>
struct RecordOptions<StoredEntry> : DefaultRecordOptions {
  static constexpr bool hasHooks = true;
  static bool hasDefault(std::string_view field) { return field == "pinned"; }
  static bool isSecret(std::string_view field) { return field == "token"; }
  static void beforeDecode(std::string_view field, Json& raw) {
    if (field == "flag") IsMessageHook::beforeDecode(raw);
  }
};

namespace {

TEST(RecordOptions, an_absent_field_with_a_default_keeps_it_and_a_hook_sees_the_raw_value) {
  for (Json flag : {Json("true"), Json(1), Json(nullptr)}) {
    EXPECT_FALSE(fromJson<StoredEntry>(Json{{"id", "e"}, {"flag", flag}, {"counts", Json::array()}}).flag);
  }
  const auto entry = fromJson<StoredEntry>(Json{{"id", "e"}, {"counts", {"1", 2.5}}});
  EXPECT_FALSE(entry.pinned);
  EXPECT_FALSE(entry.flag);
  EXPECT_EQ(entry.counts, (std::vector<std::int64_t>{1, 3}));
  EXPECT_TRUE(fromJson<StoredEntry>(Json{{"id", "e"}, {"flag", true}, {"counts", Json::array()}}).flag);
  EXPECT_THROW(fromJson<StoredEntry>(Json{{"id", "e"}}), DecodeError);
}

TEST(RecordOptions, a_secret_field_is_masked_but_written_to_json) {
  const StoredEntry entry{.id = "e", .token = "abc", .counts = {4}};
  EXPECT_EQ(toString(entry), "StoredEntry(id: e, pinned: false, flag: false, token: ***, counts: (4))");
  EXPECT_EQ(toJson(entry).dump(), R"({"id":"e","pinned":false,"flag":false,"token":"abc","counts":[4]})");
  EXPECT_EQ(toString(StoredEntry{.id = "e"}),
            "StoredEntry(id: e, pinned: false, flag: false, token: null, counts: ())");
}

}  // namespace
}  // namespace kestrow
