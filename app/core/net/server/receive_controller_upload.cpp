#include <filesystem>

#include <fmt/format.h>

#include "core/net/files/byte_stream.h"
#include "core/net/http/http_request.h"
#include "core/net/http/readable_error.h"
#include "core/net/server/pin_attempt_guard.h"
#include "core/net/server/receive_controller.h"
#include "core/net/server/receive_controller_internal.h"
#include "core/runtime/await.h"

namespace asio = boost::asio;

namespace kestrow {

using receive_detail::answer;
using receive_detail::logger;

namespace {

// The body of one upload, which must carry exactly the size the peer offered. A longer one is refused
// as soon as it passes the offer (the extra bytes never reach the disk); a shorter one, even when its
// Content-Length says so, fails when it ends, so that the saver never completes a truncated file. A
// body that ends before its announced length fails in the read.
class UploadBodyStream final : public ByteStream {
 public:
  // `progress` follows the bytes read, for the controller's watch over slow uploads.
  UploadBodyStream(HttpRequest& request, std::uint64_t offeredSize, std::shared_ptr<std::uint64_t> progress)
      : _request(request), _limit(offeredSize), _progress(std::move(progress)) {}

  asio::awaitable<std::size_t> read(char* data, std::size_t size) override {
    if (_read == 0 && _request.contentLength()) {
      if (*_request.contentLength() > _limit) throw tooLong();
      if (*_request.contentLength() < _limit) throw tooShort(*_request.contentLength());
    }
    // One byte past the offer is enough to tell that the body is too long.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, _limit - _read + 1));
    // The chunk is filled piece by piece as the bytes arrive, each counted at once: the watch over
    // slow uploads sees a trickle as it comes, not once per chunk.
    std::size_t n = 0;
    while (n < want) {
      const std::size_t got = co_await _request.readSome(data + n, want - n);
      if (got == 0) break;
      n += got;
      _read += got;
      *_progress = _read;
    }
    if (_read > _limit) throw tooLong();
    // A short chunk is the end of the body.
    if (n < want && _read < _limit) throw tooShort(_read);
    co_return n;
  }

  std::optional<std::uint64_t> sizeHint() const override { return _limit; }

 private:
  std::runtime_error tooLong() const {
    return std::runtime_error(fmt::format("The upload is longer than the {} bytes offered", _limit));
  }
  std::runtime_error tooShort(std::uint64_t got) const {
    return std::runtime_error(fmt::format("The upload ended after {} of the {} bytes offered", got, _limit));
  }

  HttpRequest& _request;
  std::uint64_t _limit;
  std::uint64_t _read = 0;
  std::shared_ptr<std::uint64_t> _progress;
};

// Up to this size an upload is not shown as running before it is done.
constexpr std::int64_t smallUploadSize = 128 * 1024;

bool openForUpload(SessionStatus status) {
  return status == SessionStatus::sending || status == SessionStatus::finishedWithErrors;
}

// The name a file got on the disk, with the folders it was offered in: `desiredName` with its last
// segment replaced by the name at the end of `path`.
std::string nameAsSaved(const std::string& desiredName, const std::string& path) {
  const std::string taken = std::filesystem::path(path).filename().string();
  if (taken.empty()) return desiredName;
  const auto slash = desiredName.rfind('/');
  return slash == std::string::npos ? taken : desiredName.substr(0, slash + 1) + taken;
}

}  // namespace

void ReceiveController::fileFinished(const std::string& sessionId, const std::string& fileId,
                                     FileStatus status, std::optional<std::string> path,
                                     std::optional<std::string> errorMessage,
                                     std::optional<std::string> savedName) {
  updateSession([&](ReceiveSessionState& s) {
    if (s.sessionId != sessionId) return;
    ReceivingFile* file = s.files.find(fileId);
    if (!file) return;
    setFileStatus(s, *file, status);
    if (savedName) file->desiredName = std::move(savedName);
    if (status == FileStatus::finished) file->token.reset();
    file->path = std::move(path);
    file->savedToGallery = false;
    file->errorMessage = std::move(errorMessage);
  });
}

namespace {

bool isOpen(FileStatus status) {
  return status != FileStatus::skipped && status != FileStatus::failed && status != FileStatus::finished;
}

}  // namespace

void ReceiveController::setFileStatus(const ReceiveSessionState& session, ReceivingFile& file,
                                      FileStatus status) {
  if (session.sessionId == _tally.sessionId) {
    if (isOpen(file.status)) --_tally.open;
    if (isOpen(status)) ++_tally.open;
    if (file.status == FileStatus::failed) --_tally.failed;
    if (status == FileStatus::failed) ++_tally.failed;
  }
  file.status = status;
}

bool ReceiveController::completeIfDone(const std::string& sessionId) {
  const ReceiveSessionState* current = session();
  if (!current || current->sessionId != sessionId || !openForUpload(current->status)) return false;
  bool anyFailed = false;
  if (_tally.sessionId == sessionId) {
    if (_tally.open > 0) return false;
    anyFailed = _tally.failed > 0;
  } else {
    for (const auto& [id, file] : current->files) {
      if (isOpen(file.status)) return false;
      anyFailed = anyFailed || file.status == FileStatus::failed;
    }
  }
  const std::int64_t now = _clock.nowMillis();
  updateSession([&](ReceiveSessionState& s) {
    s.status = anyFailed ? SessionStatus::finishedWithErrors : SessionStatus::finished;
    s.endTime = now;
  });
  if (anyFailed) {
    const std::size_t failed = _tally.sessionId == sessionId ? _tally.failed : 0;
    logSessionEnd(sessionId, SessionStatus::finishedWithErrors,
                  failed > 0 ? fmt::format("{} of the files could not be saved", failed)
                             : std::string("some files could not be saved"));
  } else {
    logger().info("Received all files.");
  }
  return true;
}

asio::awaitable<void> ReceiveController::upload(HttpRequest& request, int version) {
  const ReceiveSessionState* current = session();
  if (!current) {
    KESTROW_AWAIT(answer(request, 409, std::nullopt, "No session"));
    co_return;
  }
  if (request.ip() != current->sender.ip) {
    logger().warning("Invalid ip address: " + request.ip() + " (expected: " + current->sender.ip + ")");
    KESTROW_AWAIT(answer(request, 403, std::nullopt, "Invalid IP address: " + request.ip()));
    co_return;
  }
  if (!openForUpload(current->status)) {
    logger().warning("Wrong state: " + toString(current->status));
    KESTROW_AWAIT(answer(request, 409, std::nullopt, "Recipient is in wrong state"));
    co_return;
  }
  const auto fileId = request.queryParameter("fileId");
  const auto token = request.queryParameter("token");
  const auto sessionId = request.queryParameter("sessionId");
  if (!fileId || !token || (version == 2 && !sessionId)) {
    // The token is a credential: the line says only whether one came.
    logger().warning("Missing parameters: fileId=" + fileId.value_or("null") +
                     ", token=" + (token ? "***" : "null") + ", sessionId=" + sessionId.value_or("null"));
    KESTROW_AWAIT(answer(request, 400, std::nullopt, "Missing parameters"));
    co_return;
  }
  if (version == 2 && *sessionId != current->sessionId) {
    logger().warning("Wrong session id: " + *sessionId + " (expected: " + current->sessionId + ")");
    KESTROW_AWAIT(answer(request, 403, std::nullopt, "Invalid session id"));
    co_return;
  }
  const ReceivingFile* file = current->files.find(*fileId);
  // A saved file's token is gone: another upload of it is refused as one in the wrong state, as before.
  if (file && file->status == FileStatus::finished) {
    logger().warning("Wrong file state: " + toString(file->status));
    KESTROW_AWAIT(answer(request, 409, std::nullopt, "Recipient is in wrong state"));
    co_return;
  }
  if (!file || !file->token || !PinAttemptGuard::tokenEquals(*file->token, *token)) {
    logger().warning("Wrong fileId: " + *fileId + " (expected: " + (file ? file->file.id : "null") + ")");
    KESTROW_AWAIT(answer(request, 403, std::nullopt, "Invalid token"));
    co_return;
  }
  // One upload at a time writes a file: one racing a running upload is refused. A failed file may be
  // sent again.
  std::string runningKey = current->sessionId + '/' + *fileId;
  if ((file->status != FileStatus::queue && file->status != FileStatus::failed) ||
      _uploadsRunning.contains(runningKey)) {
    logger().warning("Wrong file state: " + toString(file->status));
    KESTROW_AWAIT(answer(request, 409, std::nullopt, "Recipient is in wrong state"));
    co_return;
  }

  if (_uploadsRunning.size() >= _options.maxConcurrentUploads) {
    logger().warning("Too many uploads at once: " + std::to_string(_uploadsRunning.size()));
    KESTROW_AWAIT(answer(request, 409, std::nullopt, "Recipient is in wrong state"));
    co_return;
  }

  const std::string id = *fileId;
  const std::string sessionKey = current->sessionId;
  const std::string offeredName = file->file.fileName;
  const std::int64_t offeredSize = file->file.size;
  const FileType fileType = file->file.fileType;
  const std::string desiredName = file->desiredName.value_or(offeredName);
  const std::string destination = current->destinationDirectory;
  const std::string senderAlias = current->senderAlias;
  const bool isChat = request.queryParameter("isChat") == "true";
  std::optional<Device> sender;
  if (isChat) {
    // Only a fingerprint this request proved may name the chat's author; the offer's is a claim.
    sender = current->sender;
    sender->ip = request.ip();
    sender->fingerprint = request.peerFingerprint().value_or("");
  }
  // A small file is written and named within a moment, mostly within this turn of the loop: its
  // "sending" state would be replaced at once, and for thousands of files publishing it would cost as
  // much as the files. It stays queued until it is done; `_uploadsRunning` refuses a racing upload.
  if (offeredSize > smallUploadSize || !current->startTime || current->status != SessionStatus::sending) {
    const std::int64_t now = _clock.nowMillis();
    updateSession([&](ReceiveSessionState& s) {
      if (ReceivingFile* f = s.files.find(id)) setFileStatus(s, *f, FileStatus::sending);
      if (!s.startTime) s.startTime = now;
      s.status = SessionStatus::sending;
    });
  }
  current = nullptr;  // the state moves on while the body streams

  std::optional<std::string> failure;
  // The error as it came, source location and all, for the log; `failure` is shown to the person.
  std::optional<std::string> failureDetail;
  std::optional<std::string> savedPath;
  const RunningUpload& running =
      _uploadsRunning
          .emplace(runningKey, RunningUpload{.request = &request,
                                             .sessionId = sessionKey,
                                             .fileId = id,
                                             .read = std::make_shared<std::uint64_t>(0),
                                             .samples = {{_clock.steadyNow(), 0}}})
          .first->second;
  touch();
  try {
    // The folders and the partial file are made with the first write: one trip to the file pool for a
    // small file.
    SaveTarget target = _saver.deferredTarget(desiredName, destination);
    // Per-file lines are details: a session of thousands of small files would spend more on them
    // than on the files.
    if (LogRoot::isLoggable(LogLevel::fine)) logger().fine("Saving " + offeredName + " to " + target.path);
    const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(offeredSize, 0));
    UploadBodyStream body(request, size, running.read);
    // Bytes stored keep the session alive; bytes merely read do not.
    std::function<void(std::uint64_t)> onProgress =
        [this, id, sessionKey, size, stored = std::uint64_t{0}](std::uint64_t written) mutable {
          if (written > stored) touch();
          stored = written;
          // The end is published once the file has its name.
          if (size == 0 || written >= size) return;
          _ports.setProgress(id, sessionKey, static_cast<double>(written) / static_cast<double>(size));
        };
    auto save = _saver.saveFile(std::move(target), body, std::move(onProgress));
    SaveStats saved = co_await std::move(save);

    const ReceiveSessionState* after = session();
    if (!after || after->sessionId != sessionKey || !openForUpload(after->status)) {
      // The session ended while the last bytes were written (on the file pool, past the cut): the file
      // gives its name back, as one cut a moment earlier never took one.
      auto withdraw = _saver.withdraw(saved.path);
      co_await std::move(withdraw);
      failure = "Its session ended before the file was saved";
    } else {
      savedPath = std::move(saved.path);
    }
  } catch (const std::exception& e) {
    failure = ReadableError::of(e);
    failureDetail = e.what();
  } catch (...) {
    failure = "Unknown error";
  }
  if (running.cutFor && !savedPath) {
    failure = running.cutFor;
    failureDetail.reset();
  }
  _uploadsRunning.erase(runningKey);
  touch();
  if (savedPath) {
    // The file has its name: the sender hears so first, and the session, the history and the progress
    // follow while it prepares its next file (for small files they would otherwise double the wait
    // between two uploads).
    KESTROW_AWAIT(answer(request, 200, std::nullopt));
    try {
      recordSaved(sessionKey, id, *savedPath, desiredName, {offeredName, fileType, offeredSize}, senderAlias,
                  sender);
    } catch (const std::exception& e) {
      logger().severe("Could not record the saved file", e.what());
    }
  } else {
    fileFinished(sessionKey, id, FileStatus::failed, std::nullopt, failure);
    logger().severe("Failed to save file " + offeredName,
                    failureDetail.value_or(failure.value_or("Unknown error")));
  }

  const bool done = completeIfDone(sessionKey);
  const ReceiveSessionState* last = session();
  // Only a quick save that took every file whole leaves for the history; one that did not stays on its
  // progress page, which says how it ended.
  const bool quickSave = done && last && _quickSaveSession == sessionKey &&
                         last->status == SessionStatus::finished && !last->message();
  OrderedMap<ReceivingFile> files;
  if (quickSave) files = last->files;  // shares the table's structure
  if (!savedPath) {
    KESTROW_AWAIT(answer(request, 500, std::nullopt,
                         "Could not save file. Check receiving device for more information."));
  }
  if (quickSave) quickSaveFinish(sessionKey, isChat, std::move(files));
}

void ReceiveController::recordSaved(const std::string& sessionKey, const std::string& id,
                                    const std::string& path, const std::string& desiredName,
                                    const SavedFile& offered, const std::string& senderAlias,
                                    const std::optional<Device>& chatSender) {
  // The file took a numbered form of its name ("untitled-2") when its own was taken: the session, the
  // history and the chat name it as it is on the disk.
  const std::string savedName = nameAsSaved(desiredName, path);
  fileFinished(sessionKey, id, FileStatus::finished, path, std::nullopt,
               savedName != desiredName ? std::optional(savedName) : std::nullopt);
  if (chatSender) {
    try {
      _ports.sendFileMsg(path, savedName, *chatSender);
    } catch (const std::exception& e) {
      logger().info(std::string("sendFileMsg error:") + e.what());
    }
  }
  _ports.addReceiveHistory(AddHistoryEntryAction{
      .id = id,
      .fileName = savedName,
      .fileType = offered.type,
      .path = path,
      .savedToGallery = false,
      .isMessage = false,
      .fileSize = offered.size,
      .senderAlias = senderAlias,
      .timestamp = DateTime::fromTimePoint(_clock.now(), true),
  });
  if (LogRoot::isLoggable(LogLevel::fine)) logger().fine("Saved " + offered.name + ".");
  _ports.setProgress(id, sessionKey, 1.0);
}

}  // namespace kestrow
