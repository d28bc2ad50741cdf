#pragma once

#include <string>
#include <string_view>

#include "core/model/file_type.h"

namespace kestrow {

// Text operations on file names and paths, shared by the receiving side (numbered names), the send
// selection and the converters (file types).
struct FilePathStringExt {
  // The last segment after turning every "\" into "/".
  static std::string fileName(std::string_view path);
  // The text after the last ".", lower-cased; empty when there is no ".".
  static std::string extension(std::string_view nameOrPath);
  static std::string withExtension(std::string_view base, std::string_view extension);
  // "photo.JPG" -> "photo-2.jpg"; a trailing "-<digits>" of the base is replaced, not extended.
  static std::string withCount(std::string_view name, int count);
  // All segments but the last, joined with "/" (after "\" became "/").
  static std::string parentPath(std::string_view path);
  static FileType guessFileType(std::string_view nameOrPath);
};

// A stored path made readable for display. Local paths are returned as they are; only content URIs
// of other platforms are rewritten (their "raw:" form when they carry one).
std::string getCleanPath(const std::string& path);

}  // namespace kestrow
