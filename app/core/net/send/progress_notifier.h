#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/model/ordered_map.h"
#include "core/runtime/notifier.h"

namespace kestrow {

// The progress (0 to 1) of every file of every running transfer, by session id and file id. Outgoing
// and incoming sessions share it. Each session's map is shared between snapshots, and so are the parts
// of it that a change leaves alone: a publish costs one file, however many files a session has.
struct ProgressState {
  using FileProgress = OrderedMap<double>;
  std::map<std::string, std::shared_ptr<const FileProgress>> sessions;

  bool operator==(const ProgressState&) const = default;
};

// Written by the upload and receive paths, which throttle themselves to one value per 100 ms per file.
class ProgressNotifier : public Notifier<ProgressState> {
 public:
  void setProgress(const std::string& fileId, const std::string& sessionId, double progress);
  // 0 when the session or the file has no entry.
  double getProgress(const std::string& fileId, const std::string& sessionId) const;
  // Files of the session that stand at exactly 1.
  int getFinishedCount(const std::string& sessionId) const;
  void removeSession(const std::string& sessionId);
  void removeAllSessions();
};

}  // namespace kestrow
