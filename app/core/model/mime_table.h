#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// The fixed extension-to-MIME table (app/resources/mime_types.txt, built into the binary).
class MimeTable {
 public:
  // The MIME type for a file name's extension (compared in lower case), or none.
  static std::optional<std::string> lookup(std::string_view fileName);
};

// Text of the table; defined in the generated source.
extern const char* const mimeTableText;

}  // namespace kestrow
