#include "core/model/sparse_optional.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/model/receiving_file.h"

namespace kestrow {
namespace {

TEST(SparseOptional, reads_compares_and_copies_as_an_optional_does) {
  SparseOptional<std::string> empty;
  EXPECT_FALSE(empty);
  EXPECT_TRUE(empty == std::nullopt);
  EXPECT_EQ(empty.value_or("fallback"), "fallback");
  EXPECT_THROW((void)empty.value(), std::bad_optional_access);
  EXPECT_EQ(std::optional<std::string>(empty), std::nullopt);

  SparseOptional<std::string> text = "hello";
  EXPECT_TRUE(text == "hello");
  EXPECT_FALSE(text == "other");
  EXPECT_TRUE(text == std::optional<std::string>("hello"));
  EXPECT_FALSE(text == empty);
  EXPECT_EQ(text->size(), 5u);

  // A copy owns its own value.
  SparseOptional<std::string> copy = text;
  *copy += " world";
  EXPECT_EQ(*text, "hello");
  EXPECT_EQ(*copy, "hello world");
  copy = std::nullopt;
  EXPECT_FALSE(copy);
  copy = std::optional<std::string>("again");
  EXPECT_EQ(copy.value(), "again");
}

TEST(SparseOptional, record_fields_keep_their_json_form) {
  ReceivingFile file;
  file.file.id = "f1";
  file.file.fileName = "a.txt";
  file.file.fileType = FileType::text;
  file.errorMessage = "Disk full";
  const Json json = encodeValue(file);
  EXPECT_EQ(json["errorMessage"], "Disk full");
  EXPECT_TRUE(json["desiredName"].is_null());

  const auto back = decodeValue<ReceivingFile>(json);
  EXPECT_EQ(back, file);
  EXPECT_FALSE(back.desiredName);
}

}  // namespace
}  // namespace kestrow
