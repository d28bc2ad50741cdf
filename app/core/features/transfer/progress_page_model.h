#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/model/file_status.h"
#include "core/model/file_type.h"
#include "core/model/server_state.h"
#include "core/model/session_status.h"
#include "core/net/files/file_info.h"
#include "core/net/send/progress_notifier.h"
#include "core/net/send/send_notifier.h"
#include "core/runtime/clock.h"

namespace kestrow {

enum class TransferSide { receiving, sending };

// One file of the followed session as the page needs it, from either side.
struct ProgressFile {
  std::string id;
  std::string name;  // the name it is saved under when receiving, else the offered name
  std::int64_t size = 0;
  FileType fileType = FileType::other;
  FileStatus status = FileStatus::queue;
  bool savedToGallery = false;
  std::optional<std::string> path;  // a received file once finished, a sent file always (when known)
  std::optional<std::string> errorMessage;

  bool operator==(const ProgressFile&) const = default;
};

// The followed session at one moment, whichever side it is on.
struct ProgressSession {
  TransferSide side = TransferSide::sending;
  SessionStatus status = SessionStatus::waiting;
  std::vector<ProgressFile> files;
  std::optional<std::int64_t> startTime;
  std::optional<std::int64_t> endTime;
  std::string destination;                  // receiving only
  std::optional<std::string> errorMessage;  // sending only

  bool operator==(const ProgressSession&) const = default;
};

// The page's own session: the server's receive session when its id is `sessionId`, else the send
// session of that id. A page never follows another session that happens to be running.
std::optional<ProgressSession> findProgressSession(const std::optional<ServerState>& server,
                                                   const SendSessions& sends, const std::string& sessionId);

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

  const std::string& sessionId() const { return _sessionId; }
  bool autoFinish() const { return _autoFinish; }
  int countdown() const { return _countdown; }

  // After the first frame: the file list, the counted files (all but skipped ones) and their total.
  // Without a session nothing is taken and the total stays unknown.
  void takeFiles(const std::optional<ProgressSession>& session);
  bool filesTaken() const { return _taken; }

  ProgressPageView compute(const std::optional<ProgressSession>& session, const ProgressState& progress);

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
  std::string _sessionId;
  bool _closeOnExit;
  bool _autoFinish;
  const Clock& _clock;
  bool _taken = false;
  std::vector<ProgressFile> _files;  // the list as taken, in session order
  std::set<std::string> _counted;
  std::int64_t _total = unknownTotal;
  int _countdown = 3;
  std::optional<std::string> _remaining;
  std::int64_t _remainingAt = 0;
  // Files seen failed while the session still ran: their error is their own, not the cancel's.
  std::set<std::string> _failedWhileRunning;
};

}  // namespace kestrow
