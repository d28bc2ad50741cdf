/*
 * Tests how FileDto decodes from JSON and encodes to it. Decoding maps the fileType text to a
 * FileType, fails with DecodeError on wrong kinds of values, and drops a malformed metadata.
 * Encoding writes keys in a fixed order, with a MIME type or, for legacy peers, the type name. It
 * also checks that equality and hashOf ignore metadata, and that lookupMime picks a MIME type from
 * the file name's extension.
 */
#include <gtest/gtest.h>

#include "core/model/file_dto.h"

namespace kestrow {
namespace {

// The smallest decodable file: the four required keys, with only fileType varied.
FileDto decodeWithType(const std::string& fileType) {
  return fromJson<FileDto>(Json{{"id", "1"}, {"fileName", "f"}, {"size", 1}, {"fileType", fileType}});
}

// Matching is case-sensitive, so upper-case MIME types and names fall to other. Bare type names
// such as pdf and music are accepted, and any audio/ subtype maps to music.
TEST(FileDtoDecoding, file_type_follows_the_mime_rules_case_sensitively) {
  struct Case {
    const char* wire;
    FileType type;
  } cases[] = {
      {"image/png", FileType::image},
      {"IMAGE/PNG", FileType::other},
      {"video/mp4", FileType::video},
      {"application/x-shockwave-flash", FileType::video},
      {"application/pdf", FileType::pdf},
      {"text/plain", FileType::text},
      {"application/vnd.android.package-archive", FileType::apk},
      {"application/msword", FileType::word},
      {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", FileType::word},
      {"application/vnd.ms-excel", FileType::xls},
      {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", FileType::xls},
      {"application/vnd.ms-powerpoint", FileType::ppt},
      {"application/vnd.openxmlformats-officedocument.presentationml.presentation", FileType::ppt},
      {"application/zip", FileType::zip},
      {"application/json", FileType::document},
      {"application/xml", FileType::document},
      {"audio/anything-at-all", FileType::music},
      {"application/octet-stream", FileType::other},
      {"pdf", FileType::pdf},
      {"PDF", FileType::other},
      {"music", FileType::music},
      {"nonsense", FileType::other},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeWithType(c.wire).fileType, c.type) << c.wire;
}

TEST(FileDtoDecoding, wrong_kinds_fail_while_a_bad_metadata_is_dropped) {
  const Json good = Json::parse(R"({"id":"1","fileName":"a.txt","size":5,"fileType":"text/plain"})");
  // size must be a non-negative integer literal: 5.0 and 5e0 fail even though their values are
  // whole. A null size fails too, as do values of the wrong kind for the text keys.
  struct Case {
    const char* key;
    Json value;
  } failing[] = {
      {"size", Json::parse("5.0")},
      {"size", Json::parse("5e0")},
      {"size", "5"},
      {"size", -1},
      {"size", Json::parse("1e30")},
      {"size", Json::parse("18446744073709551616")},  // 2^64, past any integer: read as a double
      {"size", Json::parse("9223372036854775807")},   // 2^63 - 1: no file is this large
      {"size", FileDto::maxSize + 1},
      {"id", 7},
      {"fileName", nullptr},
      {"fileType", 3},
      {"hash", 12},
      {"preview", Json::array()},
      {"size", nullptr},
  };
  // Each case changes one key of a valid file, so only that key can cause the failure.
  for (const auto& c : failing) {
    Json json = good;
    json[c.key] = c.value;
    EXPECT_THROW(fromJson<FileDto>(json), DecodeError) << c.key << "=" << c.value.dump();
  }
  // Removing any one of the four required keys fails the whole file.
  for (const char* key : {"id", "fileName", "size", "fileType"}) {
    Json json = good;
    json.erase(key);
    EXPECT_THROW(fromJson<FileDto>(json), DecodeError) << key;
  }
  // A metadata that is not an object, or that holds an unreadable date, becomes nullopt instead of
  // failing the file.
  for (Json metadata : {Json("yesterday"), Json(3), Json{{"modified", "not a date"}}}) {
    Json json = good;
    json["metadata"] = metadata;
    const FileDto file = fromJson<FileDto>(json);
    EXPECT_EQ(file.metadata, std::nullopt) << metadata.dump();
  }
  // 9007199254740991 is 2^53 - 1. It must equal FileDto::maxSize, and maxSize + 1 fails above, so
  // this is the largest size accepted.
  EXPECT_EQ(
      fromJson<FileDto>(Json::parse(R"({"id":"1","fileName":"a","size":9007199254740991,"fileType":"x"})"))
          .size,
      FileDto::maxSize)
      << "the largest size that can be a file's is taken";
  // A null hash reads as absent. A numeric modified reads as local milliseconds, as
  // fromJson<DateTime> reads numbers.
  Json json = good;
  json["hash"] = nullptr;
  json["metadata"] = Json{{"modified", 0}};
  const FileDto file = fromJson<FileDto>(json);
  EXPECT_EQ(file.hash, std::nullopt);
  ASSERT_TRUE(file.metadata && file.metadata->lastModified);
  EXPECT_EQ(*file.metadata->lastModified, DateTime::fromMillisecondsSinceEpoch(0, false));
  EXPECT_FALSE(file.legacy);
}

TEST(FileDtoEncoding, without_optional_values_only_the_four_keys_are_written) {
  // Outside legacy mode the fileType written is the MIME type looked up from fileName. Here notes
  // has no extension, so it gives application/octet-stream, and the text type reads back as other.
  FileDto file{.id = "1", .fileName = "notes", .size = 12, .fileType = FileType::text};
  EXPECT_EQ(toJson(file).dump(),
            R"({"id":"1","fileName":"notes","size":12,"fileType":"application/octet-stream"})");
  EXPECT_EQ(fromJson<FileDto>(toJson(file)).fileType, FileType::other);
}

TEST(FileDtoEncoding, legacy_peers_get_the_type_name_and_others_the_mime_type) {
  // Photo.JPG gives image/jpeg from its extension. Legacy peers instead get the FileType's name,
  // which follows fileType and not the name.
  FileDto file{.id = "1", .fileName = "Photo.JPG", .size = 1, .fileType = FileType::image};
  EXPECT_EQ(toJson(file)["fileType"], "image/jpeg");
  file.legacy = true;
  EXPECT_EQ(toJson(file)["fileType"], "image");
  file.fileType = FileType::text;
  EXPECT_EQ(toJson(file)["fileType"], "text");
}

TEST(FileDtoEncoding, optional_members_follow_in_order_and_metadata_leaves_out_unknown_times) {
  FileDto file{.id = "1",
               .fileName = "a.pdf",
               .size = 2,
               .fileType = FileType::pdf,
               .hash = "h",
               .preview = "p",
               .metadata = FileMetadata{.lastModified = DateTime::utc(2024, 1, 2, 3, 4, 5, 678)}};
  // hash, preview and metadata follow the four required keys in that order, and modified is
  // written as UTC ISO text.
  EXPECT_EQ(toJson(file).dump(),
            R"({"id":"1","fileName":"a.pdf","size":2,"fileType":"application/pdf","hash":"h","preview":"p",)"
            R"("metadata":{"modified":"2024-01-02T03:04:05.678Z"}})");
  // Times that are not set are left out, so empty metadata is {}.
  EXPECT_EQ(toJson(FileMetadata{}).dump(), "{}");
  const FileMetadata both{.lastModified = DateTime::utc(2024, 1, 2),
                          .lastAccessed = DateTime::utc(2024, 1, 3)};
  EXPECT_EQ(toJson(both).dump(),
            R"({"modified":"2024-01-02T00:00:00.000Z","accessed":"2024-01-03T00:00:00.000Z"})");
  EXPECT_EQ(fromJson<FileMetadata>(toJson(both)), both);
}

// Metadata takes no part in equality or hashOf, but legacy does take part in equality.
TEST(FileDtoEquality, files_differing_only_in_metadata_are_equal_and_hash_alike) {
  const FileDto a{.id = "1", .fileName = "a", .size = 1, .fileType = FileType::other};
  FileDto b = a;
  b.metadata = FileMetadata{.lastAccessed = DateTime::utc(2020, 1, 1)};
  EXPECT_EQ(a, b);
  EXPECT_EQ(hashOf(a), hashOf(b));
  b.legacy = true;
  EXPECT_NE(a, b);
}

TEST(LookupMime, known_extensions_in_any_case_and_unknown_ones) {
  struct Case {
    const char* name;
    const char* mime;
  } cases[] = {
      {"a.png", "image/png"},
      {"A.PnG", "image/png"},
      {"archive.tar.gz", "application/gzip"},
      {"report.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"song.mp3", "audio/mpeg"},
      {"README", "application/octet-stream"},
      {"trailing.", "application/octet-stream"},
      {"x.unknownext", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    // Only fileName is set. The last extension decides, in any case, and no extension, an empty
    // one or an unknown one gives application/octet-stream.
    EXPECT_EQ((FileDto{.fileName = c.name}.lookupMime()), c.mime) << c.name;
  }
}

}  // namespace
}  // namespace kestrow
