#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/file_status.h"
#include "core/model/file_type.h"
#include "core/model/server_state.h"
#include "core/model/session_status.h"
#include "core/model/shared_bytes.h"
#include "core/model/sparse_optional.h"
#include "core/net/send/progress_notifier.h"
#include "core/net/send/send_notifier.h"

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
  // A sent item's own picture held in memory (a pasted image); never one of a received file.
  SparseOptional<SharedBytes> thumbnail;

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

// The progress page's session read in place from the published states, whichever side it is on: the
// page takes its figures at its own pace without copying a session of thousands of files, and its
// list asks only for the rows it shows. It points into the states given, which must outlive it.
class ProgressSource {
 public:
  ProgressSource() = default;
  ProgressSource(const std::optional<ServerState>& server, const SendSessions& sends,
                 const ProgressState& progress, const std::string& sessionId);

  bool found() const { return _receive || _send; }
  // The session without its files; none when it is gone.
  std::optional<ProgressSession> header() const;
  std::optional<SessionStatus> status() const;
  // The file of that id as the session holds it now; none when the session does not list it.
  std::optional<ProgressFile> file(const std::string& id) const;
  // The progress of every file that has one, by file id; null while none has.
  const ProgressState::FileProgress* progress() const { return _progress; }
  double progressOf(const std::string& id) const;
  // Calls `failed(id)` for every file of the session that failed.
  template <class Fn>
  void forEachFailed(Fn failed) const {
    if (_receive) {
      for (const auto& [id, file] : _receive->files)
        if (file.status == FileStatus::failed) failed(id);
    } else if (_send) {
      for (const auto& [id, file] : _send->files)
        if (file.status == FileStatus::failed) failed(id);
    }
  }

 private:
  const ReceiveSessionState* _receive = nullptr;
  const SendSessionState* _send = nullptr;
  const ProgressState::FileProgress* _progress = nullptr;
};

}  // namespace kestrow
