/*
 * Keeps each session's file progress as shared snapshots: a change copies the session table,
 * copies only the touched session's file map, writes the value and publishes the result; reads
 * report 0 where a session or a file has no entry.
 */
#include "core/net/send/progress_notifier.h"

namespace kestrow {

void ProgressNotifier::setProgress(const std::string& fileId, const std::string& sessionId, double progress) {
  // A file's final report and its finish both say 1.0: the second would publish the same state again.
  if (const auto session = state()->sessions.find(sessionId);
      session != state()->sessions.end() && session->second) {
    if (const double* current = session->second->find(fileId); current && *current == progress) return;
  }
  ProgressState next = *state();
  auto& files = next.sessions[sessionId];
  // The file map is shared with published snapshots, so it is copied rather than changed in place;
  // a new session's entry starts null and gets an empty map.
  auto changed = files ? std::make_shared<ProgressState::FileProgress>(*files)
                       : std::make_shared<ProgressState::FileProgress>();
  changed->insertOrAssign(fileId, progress);
  files = std::move(changed);
  setState(std::move(next));
}

double ProgressNotifier::getProgress(const std::string& fileId, const std::string& sessionId) const {
  const auto& sessions = state()->sessions;
  const auto session = sessions.find(sessionId);
  if (session == sessions.end() || !session->second) return 0;
  const double* file = session->second->find(fileId);
  return file ? *file : 0;
}

int ProgressNotifier::getFinishedCount(const std::string& sessionId) const {
  const auto& sessions = state()->sessions;
  const auto session = sessions.find(sessionId);
  if (session == sessions.end() || !session->second) return 0;
  int count = 0;
  for (const auto& [id, value] : *session->second) {
    // Exact comparison: only files reported at 1.0 count, not 0.999.
    if (value == 1.0) ++count;
  }
  return count;
}

void ProgressNotifier::removeSession(const std::string& sessionId) {
  ProgressState next = *state();
  next.sessions.erase(sessionId);
  setState(std::move(next));
}

void ProgressNotifier::removeAllSessions() {
  setState(ProgressState{});
}

}  // namespace kestrow
