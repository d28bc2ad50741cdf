/*
 * Turns the published receive or send session that owns an id into the page's side-neutral
 * ProgressSession and ProgressFile. findProgressSession copies a whole session with every file.
 * ProgressSource keeps only pointers into the states it was given and converts the header or a
 * single file when asked, so a large file list is read without a copy. Both check the server's
 * receive session first, matched by its id, and only then fall back to the send sessions.
 */
#include "core/features/transfer/progress_source.h"

namespace kestrow {
namespace {

ProgressFile toProgressFile(const std::string& id, const ReceivingFile& file) {
  // A received file carries a path only once it is finished and was not saved to the gallery;
  // while queued, sending or failed, or when saved to the gallery, the path stays empty. The name
  // prefers the receiver's desired name over the offered one.
  const bool finishedOnDisk = file.status == FileStatus::finished && !file.savedToGallery;
  return ProgressFile{.id = id,
                      .name = file.desiredName.value_or(file.file.fileName),
                      .size = file.file.size,
                      .fileType = file.file.fileType,
                      .status = file.status,
                      .savedToGallery = file.savedToGallery,
                      .path = finishedOnDisk ? file.path : std::nullopt,
                      .errorMessage = file.errorMessage};
}

// A sent file keeps its path and in-memory thumbnail in every state and is never marked as saved
// to the gallery.
ProgressFile toProgressFile(const std::string& id, const SendingFile& file) {
  return ProgressFile{.id = id,
                      .name = file.file.fileName,
                      .size = file.file.size,
                      .fileType = file.file.fileType,
                      .status = file.status,
                      .savedToGallery = false,
                      .path = file.path,
                      .errorMessage = file.errorMessage,
                      .thumbnail = file.thumbnail};
}

// Headers leave the file list empty; only the receiving side has a destination and only the
// sending side an error message.
ProgressSession headerOf(const ReceiveSessionState& session) {
  return ProgressSession{.side = TransferSide::receiving,
                         .status = session.status,
                         .files = {},
                         .startTime = session.startTime,
                         .endTime = session.endTime,
                         .destination = session.destinationDirectory,
                         .errorMessage = std::nullopt};
}

ProgressSession headerOf(const SendSessionState& session) {
  return ProgressSession{.side = TransferSide::sending,
                         .status = session.status,
                         .files = {},
                         .startTime = session.startTime,
                         .endTime = session.endTime,
                         .destination = {},
                         .errorMessage = session.errorMessage};
}

// Converts each file in the session's own iteration order, which is the order the page's rows
// follow.
template <class Session>
ProgressSession withFiles(const Session& session) {
  ProgressSession out = headerOf(session);
  out.files.reserve(session.files.size());
  for (const auto& [id, file] : session.files) out.files.push_back(toProgressFile(id, file));
  return out;
}

}  // namespace

std::optional<ProgressSession> findProgressSession(const std::optional<ServerState>& server,
                                                   const SendSessions& sends, const std::string& sessionId) {
  // A running receive session with a different id is ignored, so the page never follows someone
  // else's session.
  if (server && server->session && server->session->sessionId == sessionId)
    return withFiles(*server->session);
  if (const SendSessionState* send = sends.find(sessionId)) return withFiles(*send);
  return std::nullopt;
}

ProgressSource::ProgressSource(const std::optional<ServerState>& server, const SendSessions& sends,
                               const ProgressState& progress, const std::string& sessionId) {
  // When the receive session matches, _send stays null even if a send session has the same id. The
  // progress pointer is found separately and stays null when the progress state has no entry for
  // this session.
  if (server && server->session && server->session->sessionId == sessionId) {
    _receive = &*server->session;
  } else {
    _send = sends.find(sessionId);
  }
  if (const auto found = progress.sessions.find(sessionId); found != progress.sessions.end())
    _progress = found->second.get();
}

std::optional<ProgressSession> ProgressSource::header() const {
  if (_receive) return headerOf(*_receive);
  if (_send) return headerOf(*_send);
  return std::nullopt;
}

std::optional<SessionStatus> ProgressSource::status() const {
  if (_receive) return _receive->status;
  if (_send) return _send->status;
  return std::nullopt;
}

std::optional<ProgressFile> ProgressSource::file(const std::string& id) const {
  if (_receive) {
    if (const ReceivingFile* file = _receive->files.find(id)) return toProgressFile(id, *file);
  } else if (_send) {
    if (const SendingFile* file = _send->files.find(id)) return toProgressFile(id, *file);
  }
  return std::nullopt;
}

// A missing progress map and a file without an entry both read as 0, the same as a file not yet
// started.
double ProgressSource::progressOf(const std::string& id) const {
  if (!_progress) return 0;
  const double* value = _progress->find(id);
  return value ? *value : 0;
}

}  // namespace kestrow
