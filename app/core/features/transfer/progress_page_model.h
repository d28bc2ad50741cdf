#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/features/transfer/progress_source.h"
#include "core/model/file_status.h"
#include "core/model/file_type.h"
#include "core/model/server_state.h"
#include "core/model/session_status.h"
#include "core/net/files/file_info.h"
#include "core/runtime/clock.h"

namespace kestrow {

// What leaving by back navigation does for a status.
enum class BackStep {
  leave,         // no session any more, or one that goes on in the background
  askThenEnd,    // the transfer runs: ask first, then end it (a sheet closed without answer is a yes)
  endThenLeave,  // an ended session: close it without asking
};
// How the page ends its session: a running one is cancelled (the peer is told), an ended one closed.
enum class SessionEnd { cancel, close };

// One row of the file list.
struct ProgressRow {
  ProgressFile file;
  double progress = 0;  // shown as a bar while the file is sending
  // The session was cancelled before this file was done: the row shows the session's cancel state
  // rather than the failure the cancel caused (or a queue that will never move).
  bool canceled = false;
  bool operator==(const ProgressRow&) const = default;
};

// Everything the progress page shows at one moment.
struct ProgressPageView {
  bool empty = true;  // the session is gone: an empty screen
  TransferSide side = TransferSide::sending;
  SessionStatus status = SessionStatus::waiting;
  std::string labelKey;          // empty for the statuses that show no label
  std::string labelDetail;       // the remaining time ("-" while unknown), for the sending label
  bool transferRunning = false;  // the warning not to leave the page holds only while this is true
  double totalProgress = 0;      // 0 to 1
  int finishedCount = 0;
  int countedTotal = 0;
  std::string currentSize;
  std::string totalSize;             // "-" while the file list is not taken
  std::optional<std::string> speed;  // readable bytes per second; none while it cannot be told
  std::string destination;
  std::optional<std::string> errorMessage;
  std::vector<ProgressRow> rows;
  bool showSendAgain = false;
  bool showView = false;
  std::string mainButtonKey;     // general.cancel or general.done
  std::optional<int> countdown;  // shown with general.done while auto-finish counts

  bool operator==(const ProgressPageView&) const = default;
};

// The progress page's state and rules, free of any view: the file list taken once, the totals, the
// speed and time left (the time text at most once a second), the count-down of auto-finish and what
// back navigation does. The view model owns one per page and feeds it the current session.
class ProgressPageModel {
 public:
  static constexpr std::int64_t speedThreshold = 512000;  // bytes before a speed is shown
  static constexpr std::int64_t unknownTotal = std::numeric_limits<std::int64_t>::max();

  enum class Tick { waiting, countedDown, close };

  // `autoFinish`: the page closes itself a few seconds after the last file (the setting, or a
  // transfer of the chat view).
  ProgressPageModel(std::string sessionId, bool closeOnExit, bool autoFinish, const Clock& clock);
  // Its index of sizes points into its own list.
  ProgressPageModel(const ProgressPageModel&) = delete;
  ProgressPageModel& operator=(const ProgressPageModel&) = delete;

  const std::string& sessionId() const { return _sessionId; }
  bool autoFinish() const { return _autoFinish; }
  int countdown() const { return _countdown; }

  // After the first frame: the file list, the counted files (all but skipped ones) and their total.
  // Without a session nothing is taken and the total stays unknown.
  void takeFiles(const std::optional<ProgressSession>& session);
  bool filesTaken() const { return _taken; }

  ProgressPageView compute(const std::optional<ProgressSession>& session, const ProgressState& progress);
  // The same figures without the rows, read in place: what the page takes at its pace. Its cost
  // follows the files that have a progress, with no copy of the session.
  ProgressPageView summarize(const ProgressSource& source);
  // One row of the taken list (`index` below rowCount()), as the session stands now: the page's list
  // asks for the rows it shows.
  ProgressRow row(const ProgressSource& source, std::size_t index) const;
  std::size_t rowCount() const { return _files.size(); }

  // One tick of the 1 s auto-finish timer, with the session's count of files at progress 1.
  Tick tick(int finishedCount);

  static BackStep backStep(std::optional<SessionStatus> status, bool closeOnExit);
  static SessionEnd sessionEnd(SessionStatus status) {
    return status == SessionStatus::sending ? SessionEnd::cancel : SessionEnd::close;
  }
  bool closeOnExit() const { return _closeOnExit; }

  // Send again: every file of the session with a known path, each path once, in session order.
  std::vector<FileInfo> sendAgainFiles(const std::optional<ProgressSession>& session) const;

  // The session label's text key for a status; empty for those that show none.
  static std::string labelKey(SessionStatus status);
  // The state text of a file row; empty while sending (the bar is shown instead).
  static std::string fileStateKey(FileStatus status, bool savedToGallery);
  // The state text of a row, a cancelled one included.
  static std::string rowStateKey(const ProgressRow& row, SessionStatus sessionStatus);
  static bool isCanceled(SessionStatus status) {
    return status == SessionStatus::canceledBySender || status == SessionStatus::canceledByReceiver;
  }

 private:
  // The figures of the page but its rows, from the session's header and the bytes done.
  void summarize(ProgressPageView& view, const ProgressSession& session, std::int64_t current,
                 int finishedCount);
  // A row of the taken file `taken`, as the session holds it now (`now`, null once it no longer
  // lists it).
  ProgressRow rowOf(const ProgressFile& taken, const ProgressFile* now, double progress, bool canceled) const;
  // Brings _counts to the progress map given.
  void countProgress(const ProgressState::FileProgress* files);

  std::string _sessionId;
  bool _closeOnExit;
  bool _autoFinish;
  const Clock& _clock;
  bool _taken = false;
  std::vector<ProgressFile> _files;                           // the list as taken, in session order
  std::unordered_map<std::string_view, std::int64_t> _sizes;  // of the taken files, by id (in _files)
  // What summarize() counted of the progress map, place by place, and the sums of it.
  struct Counted {
    std::string id;
    std::int64_t size = 0;
    double value = 0;
    std::int64_t bytes = 0;  // value times size, rounded
  };
  struct Counts {
    std::vector<Counted> entries;
    std::int64_t current = 0;
    int finished = 0;
  } _counts;
  std::set<std::string> _counted;
  std::int64_t _total = unknownTotal;
  int _countdown = 3;
  std::optional<std::string> _remaining;
  std::int64_t _remainingAt = 0;
  // Files seen failed while the session still ran: their error is their own, not the cancel's.
  std::set<std::string> _failedWhileRunning;
};

}  // namespace kestrow
