/*
 * Parses the built-in extension table once, on the first lookup, into a map from lower-case
 * extension to MIME type. Lookups then use a file name's last extension.
 */
#include "core/model/mime_table.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <unordered_map>

namespace kestrow {
namespace {

std::string lowerCase(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

const std::unordered_map<std::string, std::string>& table() {
  static const auto parsed = [] {
    std::unordered_map<std::string, std::string> map;
    std::istringstream lines(mimeTableText);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string extension, mime;
      // Lines with fewer than two fields and lines starting with '#' are skipped; fields past the
      // second are ignored.
      if (!(fields >> extension >> mime) || extension.front() == '#') continue;
      // emplace keeps the first line for an extension that appears again.
      map.emplace(lowerCase(extension), mime);
    }
    return map;
  }();
  return parsed;
}

}  // namespace

std::optional<std::string> MimeTable::lookup(std::string_view fileName) {
  const auto dot = fileName.rfind('.');
  // No dot, or a trailing dot, means there is no extension. "Photo.JPG" looks up "jpg" and
  // "a.tar.gz" looks up "gz".
  if (dot == std::string_view::npos || dot + 1 == fileName.size()) return std::nullopt;
  const auto found = table().find(lowerCase(fileName.substr(dot + 1)));
  if (found == table().end()) return std::nullopt;
  return found->second;
}

}  // namespace kestrow
