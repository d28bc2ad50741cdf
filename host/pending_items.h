#pragma once

#include <string>
#include <vector>

#include "group_defaults.h"

namespace kestrow {

// The queue of files and texts opened with the program, kept in the group's shared preferences until
// the user interface has taken them: it survives a crash and a restart.
struct PendingItems {
  static constexpr const char* suite = "com.corvane.brantel.groupshare";
  // File bookmarks, oldest first.
  static const DefaultsKey<ByteList>& files();
  // Texts, oldest first.
  static const DefaultsKey<TextList>& strings();
};

// What the command line opens with the program: paths (made absolute; "file://" URLs become paths)
// and texts (URLs of any other scheme, such as a web link). Flags are neither.
struct OpenRequests {
  std::vector<std::string> files;
  std::vector<std::string> texts;
};
OpenRequests openRequests(const std::vector<std::string>& arguments);
// The flags among the arguments: what the user interface's entry routine still gets once the host
// has queued the paths.
std::vector<std::string> flagArguments(const std::vector<std::string>& arguments);

}  // namespace kestrow
