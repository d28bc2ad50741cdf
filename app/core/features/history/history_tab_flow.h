#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>
#include <vector>

#include "core/features/history/file_reveal_port.h"
#include "core/features/history/history_deps.h"
#include "core/features/history/history_routes.h"
#include "core/runtime/subscription.h"

namespace kestrow {

struct HistoryTabState {
  std::shared_ptr<const std::vector<ReceiveHistoryEntry>> entries =
      std::make_shared<const std::vector<ReceiveHistoryEntry>>();
  // Moves on when the tab should look at the disk again (a transfer has just finished), with the same
  // entries or new ones.
  int revision = 0;

  bool operator==(const HistoryTabState&) const = default;
};

// The history tab: the receive history as the store holds it, and what each control of the tab does.
// One per tab. It may be made on any thread, starting from the history as last published; everything
// else runs on the core loop, from `start` to `dispose`. The coroutines use the flow until they end:
// keep it alive (the view model spawns them with the flow held by the completion handler).
class HistoryTabFlow : public Notifier<HistoryTabState> {
 public:
  HistoryTabFlow(const HistoryDeps& deps, std::shared_ptr<FileRevealPort> reveal);
  ~HistoryTabFlow() override;

  // Follows the history and the event of a finished transfer.
  void start();

  // The previewable images of the history as it is now, in its order; built anew on every call.
  std::vector<PreviewImage> getImageList() const;
  // The position of `path` in a fresh image list; 0 when it is not there.
  int getImgIndex(const std::string& path) const;

  // A tap on a row: the image pager for a previewable image, else the file shown in the file manager.
  boost::asio::awaitable<void> openFile(ReceiveHistoryEntry entry);
  boost::asio::awaitable<void> showFileInfo(ReceiveHistoryEntry entry);
  // The file joins the send selection (without waiting for it) and the send tab shows; a file that is
  // gone, or lies in a "Downloads" folder, is opened instead.
  void sendFile(const ReceiveHistoryEntry& entry);
  // Asks, then removes the record, the file first when the answer says so.
  boost::asio::awaitable<void> delFile(ReceiveHistoryEntry entry);
  // Asks, then empties the history and, when the answer says so, deletes the listed files.
  boost::asio::awaitable<void> delAllFile(std::vector<ReceiveHistoryEntry> entries);
  // The folder files are received into.
  void openFolder();

  // The tab is gone: an action still waiting for its dialog does nothing once answered.
  void dispose();

 private:
  void publish(bool revisit);
  void deleteFile(const std::string& path) const;

  HistoryDeps _deps;
  std::shared_ptr<FileRevealPort> _reveal;
  bool _mounted = true;
  Subscription _historySubscription;
  Subscription _busSubscription;
};

}  // namespace kestrow
