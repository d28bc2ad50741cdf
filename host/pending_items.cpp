/*
 * Names the preference keys of the persisted queue and sorts command-line arguments into files,
 * texts and flags. `openRequests` and `flagArguments` split on the same test, a leading '-', so
 * every non-empty argument lands in exactly one of them.
 */
#include "pending_items.h"

#include <QString>
#include <QUrl>
#include <filesystem>
#include <regex>

namespace kestrow {

const DefaultsKey<ByteList>& PendingItems::files() {
  static const DefaultsKey<ByteList> key{"pendingFiles", {}};
  return key;
}

const DefaultsKey<TextList>& PendingItems::strings() {
  static const DefaultsKey<TextList> key{"pendingStrings", {}};
  return key;
}

OpenRequests openRequests(const std::vector<std::string>& arguments) {
  // Matches a scheme such as "file" or "https" followed by "://"; a plain path like "a:b" does not
  // match.
  static const std::regex scheme("^[A-Za-z][A-Za-z0-9+.-]*://.*");
  OpenRequests out;
  for (const auto& arg : arguments) {
    if (arg.empty() || arg.front() == '-') continue;  // our flags, or another program's: never a file
    std::string path = arg;
    if (std::regex_match(arg, scheme)) {
      const QUrl url(QString::fromStdString(arg));
      // A URL that names no local file, such as a web link, goes to the texts unchanged.
      if (!url.isLocalFile()) {
        out.texts.push_back(arg);
        continue;
      }
      path = url.toLocalFile().toStdString();
    }
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    // The path is kept as given when it cannot be made absolute.
    out.files.push_back(ec ? path : absolute.lexically_normal().string());
  }
  return out;
}

std::vector<std::string> flagArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> flags;
  for (const auto& arg : arguments) {
    if (!arg.empty() && arg.front() == '-') flags.push_back(arg);
  }
  return flags;
}

}  // namespace kestrow
