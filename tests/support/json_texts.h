#pragma once

#include <fmt/format.h>
#include <cstddef>
#include <string>

namespace kestrow::testing {

// An object whose first member is `depth` arrays deep and which has a member after it: adding that
// member grew the ordered object's vector, which copied the deep member recursively off the stack.
inline std::string deeplyNestedObject(std::size_t depth) {
  return R"({"files":)" + std::string(depth, '[') + std::string(depth, ']') + R"(,"info":{}})";
}

// An offer whose files object has `keys` distinct keys (their values are not files).
inline std::string offerWithKeys(std::size_t keys) {
  std::string text = R"({"info":{},"files":{)";
  for (std::size_t i = 0; i < keys; ++i) {
    if (i > 0) text += ',';
    text += "\"k" + std::to_string(i) + "\":0";
  }
  return text + "}}";
}

// A well-formed offer of `files` files, each with a hash, metadata and a preview of `previewBytes`.
inline std::string offerOfFiles(std::size_t files, std::size_t previewBytes = 0) {
  std::string text =
      R"({"info":{"alias":"Sender","version":"2.1","deviceModel":"Linux","deviceType":"desktop",)"
      R"("fingerprint":"SENDERHASH","port":7826,"protocol":"https","download":false},"files":{)";
  const std::string preview(previewBytes, 'p');
  for (std::size_t i = 0; i < files; ++i) {
    if (i > 0) text += ',';
    text += fmt::format(
        R"("file-{0}":{{"id":"file-{0}","fileName":"holiday photo {0}.jpg","size":{1},)"
        R"("fileType":"image/jpeg","hash":"{2:064}","preview":"{3}",)"
        R"("metadata":{{"modified":"2024-05-01T10:00:00.000Z","accessed":"2024-05-02T11:30:00.000Z"}}}})",
        i, 1000 + i, i, preview);
  }
  return text + "}}";
}

}  // namespace kestrow::testing
