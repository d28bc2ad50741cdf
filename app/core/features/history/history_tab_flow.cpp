/*
 * Drives the history tab: it republishes the receive history store as `HistoryTabState` and turns
 * each control of the tab into work on the store, the send selection, the file manager port or a
 * dialog. `start` subscribes to the store and to the event bus; bus deliveries are posted to the
 * core executor, and a finished transfer moves `revision` on. The delete coroutines await a
 * dialog, then check `_mounted`, which `dispose` clears, before touching the store or the disk.
 * Whether an entry is previewed, revealed or sent again is decided by `ReceivedFiles`, which looks
 * at the disk on every call.
 */
#include "core/features/history/history_tab_flow.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>

#include "core/features/history/received_files.h"
#include "core/features/home/home_routes.h"
#include "core/net/files/cross_file_converters.h"
#include "core/runtime/await_ui.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& historyTabFlowLogger() {
  return Logger::named("HistoryTab");
}

// Name and size come from the record rather than the file; the uri is the path the caller already
// cleaned.
FileInfo resendItem(const ReceiveHistoryEntry& entry, const std::string& cleanPath) {
  return FileInfo{.name = entry.fileName, .size = entry.fileSize, .uri = cleanPath, .lastModified = 0};
}

// A dialog's answer: true or false, or none for Cancel, a dismissal or anything unexpected.
std::optional<bool> deleteAnswer(const nlohmann::json& answer) {
  // A JSON null, a string or a number all come back as none, so the callers treat them like
  // Cancel.
  if (!answer.is_boolean()) return std::nullopt;
  return answer.get<bool>();
}

}  // namespace

// The state is seeded from the store's published snapshot at revision 0; `start` then replaces it
// with the live list.
HistoryTabFlow::HistoryTabFlow(const HistoryDeps& deps, std::shared_ptr<FileRevealPort> reveal)
    : Notifier<HistoryTabState>(HistoryTabState{.entries = deps.history.published(), .revision = 0}),
      _deps(deps),
      _reveal(std::move(reveal)) {}

HistoryTabFlow::~HistoryTabFlow() = default;

void HistoryTabFlow::start() {
  // This first publish picks up store changes made between construction and subscription; later
  // store changes republish with the revision unchanged.
  publish(false);
  _historySubscription = _deps.history.subscribe([this](const auto&) { publish(false); });
  auto executor = _deps.executor;
  _busSubscription =
      _deps.bus.listener([executor](Task task) { boost::asio::post(executor, std::move(task)); },
                         [this, alive = aliveFlag()](const AnyEvent& event) {
                           // The payload (the files of the finished transfer) is not kept.
                           if (*alive && event.name == events::showHistoryPageReceived) publish(true);
                         });
}

void HistoryTabFlow::publish(bool revisit) {
  HistoryTabState next;
  next.entries = _deps.history.state();
  // Only the finished-transfer event moves the revision: with revision 3 and `revisit` true the
  // next state has 4, so it differs even when the list is the same one.
  next.revision = state()->revision + (revisit ? 1 : 0);
  // The defaulted equality compares the `entries` pointer, not the entries, so this skips only
  // when the store returns the same list and the revision did not move.
  if (next == *state()) return;
  setState(std::move(next));
}

std::vector<PreviewImage> HistoryTabFlow::getImageList() const {
  std::vector<PreviewImage> images;
  // The store's list now, not the one last shown: an entry added meanwhile takes part.
  for (const auto& entry : *_deps.history.state()) {
    // `isPreviewable` is false for an entry without a path, so dereferencing `entry.path` is
    // covered.
    if (ReceivedFiles::isPreviewable(entry)) images.push_back({*entry.path, entry.fileName});
  }
  return images;
}

int HistoryTabFlow::getImgIndex(const std::string& path) const {
  const auto images = getImageList();
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (images[i].path == path) return static_cast<int>(i);
  }
  return 0;
}

boost::asio::awaitable<void> HistoryTabFlow::openFile(ReceiveHistoryEntry entry) {
  // An entry without a path becomes "", which `revealFile` ignores.
  const std::string path = ReceivedFiles::cleanPath(entry).value_or("");
  if (ReceivedFiles::isPreviewable(entry)) {
    auto images = getImageList();
    // The list can be empty although the entry looked previewable, since the file may vanish
    // between the two disk checks; the file is then revealed instead.
    if (!images.empty()) {
      // The pager is a page; the tab does not wait for it to close.
      pushPage(_deps.ui, historyRoutes::imagePreview,
               ImagePreviewArgs{.images = std::move(images), .initialIndex = getImgIndex(path)});
      co_return;
    }
  }
  _reveal->revealFile(path);
}

boost::asio::awaitable<void> HistoryTabFlow::showFileInfo(ReceiveHistoryEntry entry) {
  auto shown = awaitDialog(_deps.ui, historyRoutes::fileInfoDialog, std::move(entry));
  co_await std::move(shown);
}

void HistoryTabFlow::sendFile(const ReceiveHistoryEntry& entry) {
  // A file that cannot be sent again is opened instead, spawned detached so this call returns at
  // once.
  if (!ReceivedFiles::canSendAgain(entry)) {
    auto open = openFile(entry);
    boost::asio::co_spawn(_deps.executor, std::move(open), boost::asio::detached);
    return;
  }
  AddFilesAction<FileInfo> action{
      .sources = {resendItem(entry, *ReceivedFiles::cleanPath(entry))},
      .converter = [](const FileInfo& info) { return CrossFileConverters::convertFileInfo(info); }};
  auto add = _deps.selection.dispatch(std::move(action));
  // The add is not awaited: a failure is only logged, and the page and tab switch below happen
  // regardless.
  boost::asio::co_spawn(_deps.executor, std::move(add), [](std::exception_ptr error) {
    if (!error) return;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      historyTabFlowLogger().warning("Adding a history file to the selection failed", e.what());
    }
  });
  _deps.ui.popUntil(homeRoutes::homePage);
  _deps.tabs.showTab(HomeTab::send);
}

void HistoryTabFlow::deleteFile(const std::string& path) const {
  // Both folders are passed, so a file received before the receive folder setting changed can
  // still pass the location check.
  ReceivedFiles::deleteReceivedFile(path, {_deps.receiveFolder(), _deps.documentsDir});
}

boost::asio::awaitable<void> HistoryTabFlow::delFile(ReceiveHistoryEntry entry) {
  auto asked = awaitDialog(_deps.ui, historyRoutes::delOneRecordDialog.str());
  const auto answer = deleteAnswer(co_await std::move(asked));
  // Checked after the await because `dispose` may have run while the dialog was open.
  if (!_mounted || !answer) co_return;
  // The file goes before the record; if removing the record then throws, the file is already gone
  // and only a warning remains.
  if (*answer && entry.path) deleteFile(*entry.path);
  try {
    _deps.history.dispatch(RemoveHistoryEntryAction{entry.id});
  } catch (const std::exception& e) {
    historyTabFlowLogger().warning("Removing a history entry failed", e.what());
  }
}

boost::asio::awaitable<void> HistoryTabFlow::delAllFile(std::vector<ReceiveHistoryEntry> entries) {
  // An empty list returns without asking.
  if (entries.empty()) co_return;
  auto asked = awaitDialog(_deps.ui, historyRoutes::delAllRecordDialog.str());
  const auto answer = deleteAnswer(co_await std::move(asked));
  if (!_mounted || !answer) co_return;
  try {
    _deps.history.dispatch(RemoveAllHistoryEntriesAction{});
  } catch (const std::exception& e) {
    // The files stay too: deleting them while their records remain would leave entries of nothing.
    historyTabFlowLogger().warning("Emptying the history failed", e.what());
    co_return;
  }
  // False keeps the files; only the records were removed.
  if (!*answer) co_return;
  // Only the entries passed in are deleted; each file may be refused or fail on its own, which is
  // only logged.
  for (const auto& entry : entries) {
    if (entry.path) deleteFile(*entry.path);
  }
}

void HistoryTabFlow::openFolder() {
  // The folder is worked out from the current settings on each call.
  _reveal->openFolder(_deps.receiveFolder().string());
}

void HistoryTabFlow::dispose() {
  // Clearing the flag before dropping the subscriptions stops both pending dialog actions and
  // further publishes.
  _mounted = false;
  _historySubscription.reset();
  _busSubscription.reset();
}

}  // namespace kestrow
