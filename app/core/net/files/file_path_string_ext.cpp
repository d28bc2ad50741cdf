#include "core/net/files/file_path_string_ext.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "core/util/url.h"

namespace kestrow {

namespace {

std::string toLower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps std::tolower defined for bytes above 127, as in UTF-8 names.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string slashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace

std::string FilePathStringExt::fileName(std::string_view path) {
  const std::string normal = slashes(path);
  const auto slash = normal.rfind('/');
  // A path ending in "/" yields an empty name.
  return slash == std::string::npos ? normal : normal.substr(slash + 1);
}

std::string FilePathStringExt::extension(std::string_view nameOrPath) {
  const auto dot = nameOrPath.rfind('.');
  if (dot == std::string_view::npos) return {};
  // Only the text after the last dot counts: "a.tar.GZ" gives "gz".
  return toLower(nameOrPath.substr(dot + 1));
}

std::string FilePathStringExt::withExtension(std::string_view base, std::string_view extension) {
  if (extension.empty()) return std::string(base);
  return std::string(base) + "." + std::string(extension);
}

std::string FilePathStringExt::withCount(std::string_view name, int count) {
  std::string_view base = name;
  std::string ext;
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos) {
    base = name.substr(0, dot);
    ext = toLower(name.substr(dot + 1));
  }
  // A base ending in "-<digits>" already carries a number: replace it.
  if (const auto dash = base.rfind('-'); dash != std::string_view::npos && dash + 1 < base.size()) {
    const auto digits = base.substr(dash + 1);
    if (std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
      base = base.substr(0, dash);
    }
  }
  return withExtension(std::string(base) + "-" + std::to_string(count), ext);
}

std::string FilePathStringExt::parentPath(std::string_view path) {
  const std::string normal = slashes(path);
  const auto slash = normal.rfind('/');
  // "a\b\c.txt" gives "a/b". "/file" gives an empty string, because the slash is at index 0.
  return slash == std::string::npos ? std::string() : normal.substr(0, slash);
}

FileType FilePathStringExt::guessFileType(std::string_view nameOrPath) {
  static const std::array<std::pair<std::string_view, FileType>, 24> table{{
      {"bmp", FileType::image},
      {"jpg", FileType::image},
      {"jpeg", FileType::image},
      {"heic", FileType::image},
      {"png", FileType::image},
      {"gif", FileType::image},
      {"svg", FileType::image},
      {"mp4", FileType::video},
      {"mov", FileType::video},
      {"mpeg", FileType::music},
      {"wav", FileType::music},
      {"m4a", FileType::music},
      {"x-pn-realaudio", FileType::music},
      {"pdf", FileType::pdf},
      {"txt", FileType::text},
      {"json", FileType::document},
      {"xls", FileType::xls},
      {"xlsx", FileType::xls},
      {"doc", FileType::word},
      {"docx", FileType::word},
      {"ppt", FileType::ppt},
      {"pptx", FileType::ppt},
      {"zip", FileType::zip},
      {"apk", FileType::apk},
  }};
  // An empty or unknown extension falls through the table to FileType::other.
  const std::string ext = extension(nameOrPath);
  for (const auto& [known, type] : table) {
    if (ext == known) return type;
  }
  return FileType::other;
}

std::string getCleanPath(const std::string& path) {
  static constexpr std::string_view contentScheme = "content://";
  // rfind with position 0 checks only for the prefix, not for a match anywhere.
  if (path.rfind(contentScheme, 0) != 0) return path;
  const auto slash = path.rfind('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  // Query decoding would turn "+" into a blank; a path segment keeps it.
  std::string escaped;
  for (char c : last) escaped += c == '+' ? std::string("%2B") : std::string(1, c);
  const std::string decoded = decodeQueryComponent(escaped);
  static constexpr std::string_view raw = "raw:";
  // For example, a last segment "raw%3A%2Fhome%2Fa.txt" decodes to "raw:/home/a.txt", which
  // returns "/home/a.txt".
  if (decoded.rfind(raw, 0) == 0) return decoded.substr(raw.size());
  return path;
}

}  // namespace kestrow
