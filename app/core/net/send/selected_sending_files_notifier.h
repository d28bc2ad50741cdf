#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/cross_file.h"
#include "core/model/shared_bytes.h"
#include "core/runtime/notifier.h"

namespace kestrow {

// Adds converted sources; every converter is awaited in turn.
template <class Source>
struct AddFilesAction {
  std::vector<Source> sources;
  std::function<boost::asio::awaitable<CrossFile>(const Source&)> converter;
};

// Adds every plain file under the folder (its structure is not kept).
struct AddDirectoryAction {
  std::string path;
};

// A typed text as an item of its own; at the end without an index.
struct AddMessageAction {
  std::string text;
  std::optional<std::size_t> index;
};

struct UpdateMessageAction {
  std::string text;
  std::size_t index = 0;
};

// Image data held in memory (pasted), shown with itself as thumbnail.
struct AddBinaryAction {
  SharedBytes bytes;
  std::string name;
};

// By path: every item with it; else by index; with neither: nothing.
struct RemoveSelectedFileAction {
  std::optional<std::size_t> index;
  std::optional<std::string> path;
};

struct ClearSelectionAction {};

// Start arguments and a second instance's hand-over: files and folders that exist are added; a name
// that cannot be read (a loop of links, no permission) is passed over and named in the log.
struct LoadSelectionFromArgsAction {
  std::vector<std::string> args;
};

// The items the next send will offer, in order. Changed only through the actions above.
class SelectedSendingFilesNotifier : public Notifier<std::vector<CrossFile>> {
 public:
  using Selection = std::vector<CrossFile>;

  // What the selection borrows from the file handling: the type of a name, the item for a local file,
  // and the clearing of the pickers' temporary copies (started, never awaited).
  struct Hooks {
    std::function<FileType(std::string_view nameOrPath)> guessFileType;
    std::function<boost::asio::awaitable<CrossFile>(const std::string& path)> convertFile;
    std::function<void()> clearCache;
  };

  // The file handling of this build: FilePathStringExt's types and CrossFileConverters' file items.
  static Hooks standardHooks(std::function<void()> clearCache);

  explicit SelectedSendingFilesNotifier(Hooks hooks);

  // Two items are the same file when their paths are equal, a missing path counting as "".
  static bool isSameFile(const CrossFile& a, const CrossFile& b);

  template <class Source>
  boost::asio::awaitable<void> dispatch(AddFilesAction<Source> action) {
    std::vector<CrossFile> converted;
    for (const auto& source : action.sources) {
      // Named first: g++ 12 mishandles a temporary awaitable inside a co_await expression.
      auto convert = action.converter(source);
      converted.push_back(co_await std::move(convert));
    }
    setState(prependNew(*state(), converted));
  }
  // Throws std::filesystem::filesystem_error when the folder cannot be listed; nothing is added then.
  void dispatch(const AddDirectoryAction& action);
  void dispatch(const AddMessageAction& action);
  void dispatch(const UpdateMessageAction& action);
  void dispatch(const AddBinaryAction& action);
  void dispatch(const RemoveSelectedFileAction& action);
  void dispatch(const ClearSelectionAction& action);
  // The selection afterwards and whether anything was added.
  boost::asio::awaitable<std::pair<Selection, bool>> dispatch(LoadSelectionFromArgsAction action);

 private:
  // Publishes the items not yet selected, each path once, in one change.
  void addOnce(std::vector<CrossFile> items);
  // The plain files under a folder, as selection items.
  std::vector<CrossFile> listFolder(const std::string& path) const;
  // New items that are not already selected go first, in reverse of the given order.
  static Selection prependNew(const Selection& selection, const std::vector<CrossFile>& items);

  Hooks _hooks;
};

}  // namespace kestrow
