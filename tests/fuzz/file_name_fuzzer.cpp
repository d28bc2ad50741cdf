// Names of received files: the offer names them, and the name decides where bytes land on disk.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/net/files/file_path_string_ext.h"
#include "core/net/files/file_saver.h"
#include "core/util/utf8.h"
#include "fuzz_check.h"

using namespace kestrow;

namespace {

// One segment of a path under the destination folder: a name the folder may hold, never a way out
// of it, and readable text when the offer's name was.
void checkSegment(std::string_view segment, bool validText) {
  FUZZ_CHECK(!segment.empty());
  FUZZ_CHECK(segment != "." && segment != "..");
  FUZZ_CHECK(segment.size() <= FileSaver::maxNameBytes);
  for (const char c : segment) {
    const auto u = static_cast<unsigned char>(c);
    FUZZ_CHECK(c != '/' && c != ':' && u >= 32 && u != 127);
  }
  if (validText) FUZZ_CHECK(isValidUtf8(segment));
  // No directional override or isolate, which would show the name turned around.
  for (std::size_t i = 0; i + 2 < segment.size(); ++i) {
    if (segment[i] != '\xE2') continue;
    const auto second = static_cast<unsigned char>(segment[i + 1]);
    const auto third = static_cast<unsigned char>(segment[i + 2]);
    FUZZ_CHECK(!(second == 0x80 && third >= 0xAA && third <= 0xAE));
    FUZZ_CHECK(!(second == 0x81 && third >= 0xA6 && third <= 0xA9));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view offered(reinterpret_cast<const char*>(data), size);
  const bool validText = isValidUtf8(offered);

  // The saver's split: folders from every "/"-segment but the last, the file's name from the last.
  const auto slash = offered.rfind('/');
  const std::string legal =
      FileSaver::legalFileName(slash == std::string_view::npos ? offered : offered.substr(slash + 1));
  checkSegment(legal, validText);
  for (const int n : {1, 2, 10, 10'000}) checkSegment(FileSaver::candidateName(legal, n), validText);
  try {
    for (const auto& folder : FileSaver::folderSegments(offered, 32)) checkSegment(folder, validText);
  } catch (const std::runtime_error&) {
    // Nested too deeply: refused as a whole.
  }

  // The name helpers of the selection and the history see the same peer names.
  const std::string name = FilePathStringExt::fileName(offered);
  FUZZ_CHECK(name.find('/') == std::string::npos && name.find('\\') == std::string::npos);
  (void)FilePathStringExt::extension(offered);
  (void)FilePathStringExt::parentPath(offered);
  (void)FilePathStringExt::guessFileType(offered);
  (void)FilePathStringExt::withCount(offered, 3);
  (void)getCleanPath(std::string(offered));
  return 0;
}
