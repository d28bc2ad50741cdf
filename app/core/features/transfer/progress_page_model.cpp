/*
 * Turns one transfer session and its per-file progress map into the progress page's view: totals,
 * speed, time left, rows and buttons. The file list is taken once, from the first session seen,
 * and every row and total refers to that list, so files the session drops later keep their rows.
 * `compute` recounts the bytes from a ProgressState on each call, while `summarize(source)` keeps
 * running sums that `countProgress` updates only where values changed. Files seen failing while
 * the session still runs are remembered, so a later cancel does not relabel them.
 */
#include "core/features/transfer/progress_page_model.h"

#include <cmath>
#include <string_view>
#include <unordered_map>

#include "core/util/readable_file_size.h"

namespace kestrow {
namespace {

// A missing map or an id it does not hold reads as no progress.
double progressOf(const ProgressState::FileProgress* files, const std::string& fileId) {
  if (!files) return 0;
  const double* value = files->find(fileId);
  return value ? *value : 0;
}

}  // namespace

ProgressPageModel::ProgressPageModel(std::string sessionId, bool closeOnExit, bool autoFinish,
                                     const Clock& clock)
    : _sessionId(std::move(sessionId)), _closeOnExit(closeOnExit), _autoFinish(autoFinish), _clock(clock) {}

void ProgressPageModel::takeFiles(const std::optional<ProgressSession>& session) {
  // Only the first present session is taken; later calls keep the list, sizes and total fixed.
  if (_taken || !session) return;
  _taken = true;
  _files = session->files;
  _total = 0;
  _sizes.reserve(_files.size());
  // What was counted before knew no sizes.
  _counts = {};
  for (const auto& file : _files) {
    _sizes.emplace(file.id, file.size);
    // A skipped file gets a size but counts neither in `_counted` nor in `_total`. With files of
    // 10, 20 and 30 bytes and the 20-byte one skipped, the total is 40 and countedTotal is 2.
    if (file.status == FileStatus::skipped) continue;
    _counted.insert(file.id);
    _total += file.size;
  }
}

std::string ProgressPageModel::labelKey(SessionStatus status) {
  switch (status) {
    case SessionStatus::sending:
      return "progressPage.total.title.sending";
    case SessionStatus::finished:
      return "general.finished";
    case SessionStatus::finishedWithErrors:
      return "progressPage.total.title.finishedError";
    case SessionStatus::canceledBySender:
      return "progressPage.total.title.canceledSender";
    case SessionStatus::canceledByReceiver:
      return "progressPage.total.title.canceledReceiver";
    // Any other status, such as waiting, has no label key.
    default:
      return {};
  }
}

std::string ProgressPageModel::fileStateKey(FileStatus status, bool savedToGallery) {
  if (savedToGallery) return "progressPage.savedToGallery";
  switch (status) {
    case FileStatus::queue:
      return "general.queue";
    case FileStatus::skipped:
      return "general.skipped";
    case FileStatus::sending:
      // A file being sent has no state text.
      return {};
    case FileStatus::failed:
      return "general.error";
    case FileStatus::finished:
      return "general.done";
  }
  return {};
}

std::string ProgressPageModel::rowStateKey(const ProgressRow& row, SessionStatus sessionStatus) {
  // A row stopped by the cancel takes the session's label, e.g. canceled by the sender.
  if (row.canceled) return labelKey(sessionStatus);
  return fileStateKey(row.file.status, row.file.savedToGallery);
}

ProgressPageView ProgressPageModel::compute(const std::optional<ProgressSession>& session,
                                            const ProgressState& progress) {
  ProgressPageView view;
  if (!session) return view;
  const auto found = progress.sessions.find(_sessionId);
  // A session with no entry in the progress map reads every file at 0.
  const ProgressState::FileProgress* files = found == progress.sessions.end() ? nullptr : found->second.get();

  // Current bytes over the taken list; skipped files stay at progress 0.
  std::int64_t current = 0;
  for (const auto& file : _files) {
    // Each file adds its fraction times its size, rounded: a 1000-byte file at 0.25 adds 250
    // bytes.
    current += std::llround(progressOf(files, file.id) * static_cast<double>(file.size));
  }
  int finishedCount = 0;
  if (files) {
    // Every map entry at exactly 1.0 counts as finished, including ids outside the taken list.
    for (const auto& [id, value] : *files) finishedCount += value == 1.0 ? 1 : 0;
  }
  summarize(view, *session, current, finishedCount);

  const bool canceled = isCanceled(session->status);
  std::unordered_map<std::string_view, const ProgressFile*> byId;
  byId.reserve(session->files.size());
  for (const auto& file : session->files) byId.emplace(file.id, &file);
  view.rows.reserve(_files.size());
  for (const auto& taken : _files) {
    const auto now = byId.find(taken.id);
    const ProgressFile* file = now == byId.end() ? nullptr : now->second;
    // A failure seen before any cancel is remembered for good, so that file keeps its error after
    // a later cancel.
    if (!canceled && file && file->status == FileStatus::failed) _failedWhileRunning.insert(file->id);
    view.rows.push_back(rowOf(taken, file, progressOf(files, taken.id), canceled));
  }
  return view;
}

ProgressPageView ProgressPageModel::summarize(const ProgressSource& source) {
  ProgressPageView view;
  const auto session = source.header();
  if (!session) return view;
  // Only entries whose value changed move the running sums.
  countProgress(source.progress());
  const std::int64_t current = _counts.current;
  const int finishedCount = _counts.finished;
  if (!isCanceled(session->status))
    source.forEachFailed([&](const std::string& id) { _failedWhileRunning.insert(id); });
  summarize(view, *session, current, finishedCount);
  return view;
}

void ProgressPageModel::countProgress(const ProgressState::FileProgress* files) {
  auto& entries = _counts.entries;
  // Drops the entries from `from` to the end and subtracts their bytes and finished marks; the
  // `min` keeps the size when `from` lies past the end.
  const auto forget = [&](std::size_t from) {
    for (std::size_t i = from; i < entries.size(); ++i) {
      _counts.current -= entries[i].bytes;
      _counts.finished -= entries[i].value == 1.0 ? 1 : 0;
    }
    entries.resize(std::min(from, entries.size()));
  };
  if (!files) {
    forget(0);
    return;
  }
  // A file keeps its place in the progress map: most ticks compare each place's id and value with
  // what was counted there and look up nothing; a place that holds another file (a map started anew)
  // is counted again from there on.
  std::size_t i = 0;
  for (const auto& [id, value] : *files) {
    // This place now holds another id, so everything from here on is counted again.
    if (i < entries.size() && entries[i].id != id) forget(i);
    if (i == entries.size()) {
      const auto size = _sizes.find(id);
      // An id the taken list does not know counts with size 0: it can add to the finished count
      // but never to the bytes.
      entries.push_back(Counted{.id = id, .size = size == _sizes.end() ? 0 : size->second});
    }
    Counted& counted = entries[i];
    // A place whose value is unchanged is skipped. From 0.5 to 0.75 on a 400-byte file, bytes go
    // from 200 to 300 and the current sum grows by 100.
    if (counted.value != value) {
      const std::int64_t bytes = std::llround(value * static_cast<double>(counted.size));
      _counts.current += bytes - counted.bytes;
      _counts.finished += (value == 1.0 ? 1 : 0) - (counted.value == 1.0 ? 1 : 0);
      counted.bytes = bytes;
      counted.value = value;
    }
    ++i;
  }
  // Entries beyond the map's end, left after it shrank, leave the sums.
  forget(i);
}

ProgressRow ProgressPageModel::row(const ProgressSource& source, std::size_t index) const {
  // `at` throws for an index outside the taken list.
  const ProgressFile& taken = _files.at(index);
  const auto file = source.file(taken.id);
  const auto status = source.status();
  // A missing status reads as not canceled.
  return rowOf(taken, file ? &*file : nullptr, source.progressOf(taken.id), status && isCanceled(*status));
}

ProgressRow ProgressPageModel::rowOf(const ProgressFile& taken, const ProgressFile* now, double progress,
                                     bool canceled) const {
  // The session's current record of the file is used when it still lists it; otherwise the taken
  // copy.
  ProgressRow row{.file = now ? *now : taken, .progress = progress};
  // A file the session no longer lists went its way.
  if (!now) row.file.status = FileStatus::finished;
  // Finished and skipped files, and files remembered failing, keep their state under a cancel.
  const bool done = row.file.status == FileStatus::finished || row.file.status == FileStatus::skipped;
  if (canceled && !done && !_failedWhileRunning.contains(row.file.id)) {
    // The cancel stopped it: its "error" is only the cancel's echo.
    row.canceled = true;
    row.file.errorMessage.reset();
  }
  return row;
}

void ProgressPageModel::summarize(ProgressPageView& view, const ProgressSession& session,
                                  std::int64_t current, int finishedCount) {
  view.empty = false;
  view.side = session.side;
  view.status = session.status;
  view.finishedCount = finishedCount;
  view.countedTotal = static_cast<int>(_counted.size());

  // The speed needs time to have passed, and the time left a speed: neither divides by zero.
  if (session.startTime && current >= speedThreshold) {
    const std::int64_t now = _clock.nowMillis();
    // A session with an end time measures up to that end, so its speed stays fixed afterwards:
    // 5,000,000 bytes in 2000 ms give 2,500,000 bytes per second.
    const std::int64_t elapsed = session.endTime.value_or(now) - *session.startTime;
    if (elapsed > 0) {
      const std::int64_t speed = current * 1000 / elapsed;
      view.speed = asReadableFileSize(speed);
      // The time-left text is recomputed at most once per second of clock time; in between, the
      // previous text is shown.
      if (now - _remainingAt >= 1000) {
        // A speed of zero shows "-" instead of dividing.
        _remaining = speed > 0 ? getRemainingTime(speed, _total - current) : "-";
        _remainingAt = now;
      }
    }
  }

  view.labelKey = labelKey(session.status);
  view.transferRunning = session.status == SessionStatus::waiting || session.status == SessionStatus::sending;
  view.labelDetail = _remaining.value_or("-");
  // Capped at 1; a zero or unknown total shows 0. 300 of 1200 bytes give 0.25.
  view.totalProgress = _total > 0 && _total != unknownTotal
                           ? std::min(1.0, static_cast<double>(current) / static_cast<double>(_total))
                           : 0.0;
  view.currentSize = asReadableFileSize(current);
  view.totalSize = _total == unknownTotal ? "-" : asReadableFileSize(_total);
  view.destination = session.destination;
  view.errorMessage = session.errorMessage;

  const bool finished = session.status == SessionStatus::finished;
  view.showSendAgain = finished && session.side == TransferSide::sending;
  view.showView = finished && session.side == TransferSide::receiving;
  if (session.status == SessionStatus::sending) {
    view.mainButtonKey = "general.cancel";
  } else {
    view.mainButtonKey = "general.done";
    // The countdown is shown only with auto-finish and once the session is no longer sending.
    if (_autoFinish) view.countdown = _countdown;
  }
}

ProgressPageModel::Tick ProgressPageModel::tick(int finishedCount) {
  // Waits until the finished count equals the number of counted files: with 3 counted and 2
  // finished it answers waiting.
  if (finishedCount != static_cast<int>(_counted.size())) return Tick::waiting;
  // Each tick lowers the countdown until it is 1, and the tick that finds 1 closes. From 3:
  // countedDown, countedDown, close.
  if (_countdown != 1) {
    --_countdown;
    return Tick::countedDown;
  }
  return Tick::close;
}

BackStep ProgressPageModel::backStep(std::optional<SessionStatus> status, bool closeOnExit) {
  // Without a session status, back simply leaves.
  if (!status) return BackStep::leave;
  // Without close-on-exit, a running or error-finished transfer is left running or shown;
  // otherwise sending asks first and other statuses end the session, then leave.
  if (!closeOnExit && (*status == SessionStatus::sending || *status == SessionStatus::finishedWithErrors)) {
    return BackStep::leave;
  }
  return *status == SessionStatus::sending ? BackStep::askThenEnd : BackStep::endThenLeave;
}

std::vector<FileInfo> ProgressPageModel::sendAgainFiles(const std::optional<ProgressSession>& session) const {
  std::vector<FileInfo> out;
  if (!session) return out;
  std::set<std::string> seen;
  for (const auto& file : session->files) {
    // Files without a path are dropped, and a repeated path keeps only its first file;
    // lastModified is always 0.
    if (!file.path || !seen.insert(*file.path).second) continue;
    out.push_back(FileInfo{.name = file.name, .size = file.size, .uri = *file.path, .lastModified = 0});
  }
  return out;
}

}  // namespace kestrow
