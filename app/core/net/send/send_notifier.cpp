#include "core/net/send/send_notifier.h"

#include <fmt/format.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/model/bounded_json.h"
#include "core/model/prepare_upload_request_dto.h"
#include "core/model/prepare_upload_response_dto.h"
#include "core/net/http/body_source.h"
#include "core/net/http/cancel_token.h"
#include "core/net/http/http_client.h"
#include "core/net/http/readable_error.h"
#include "core/net/send/bytes_body_source.h"
#include "core/net/send/progress_throttle.h"
#include "core/protocol/api_route.h"
#include "core/runtime/await_ui.h"
#include "core/runtime/logger.h"
#include "core/util/uuid.h"

namespace kestrow {

namespace asio = boost::asio;

namespace {

const Logger& sendNotifierLog() {
  return Logger::named("Send");
}

// A peer's error text can be anything; the user sees a line of it, not a page.
constexpr std::size_t maxShownAnswerBytes = 300;

// Requests to a peer whose certificate fingerprint we know accept only that certificate.
std::optional<std::string> pinnedFingerprint(const Device& peer) {
  if (!peer.https || peer.fingerprint.empty()) return std::nullopt;
  return peer.fingerprint;
}

// The offer's JSON text (what PrepareUploadRequestDto encodes to), written file by file: an offer of
// thousands of files never stands as one JSON tree, which took several times the size of its text.
std::string offerText(const InfoRegisterDto& info, const OrderedMap<SendingFile>& files) {
  const auto dump = [](const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  std::string text = "{\"info\":" + dump(toJson(info)) + ",\"files\":{";
  // A file's record is a few hundred bytes: the text is made in one buffer, not moved to a larger one
  // again and again (megabytes each time, for thousands of files).
  text.reserve(text.size() + files.size() * 320 + 2);
  bool first = true;
  for (const auto& [id, file] : files) {
    if (!first) text += ',';
    first = false;
    text += dump(Json(id));
    text += ':';
    text += dump(toJson(file.file));
  }
  text += "}}";
  return text;
}

FileDto offeredFile(const CrossFile& item, bool onlyItem, bool legacy) {
  FileDto dto;
  dto.id = Uuid::v4();
  dto.fileName = item.name;
  dto.size = item.size;
  dto.fileType = item.fileType;
  if (onlyItem && item.fileType == FileType::text && item.bytes) {
    dto.preview = std::string(item.bytes->data(), item.bytes->data() + item.bytes->size());
  }
  if (item.lastModified || item.lastAccessed)
    dto.metadata = FileMetadata{item.lastModified, item.lastAccessed};
  dto.legacy = legacy;
  return dto;
}

InfoRegisterDto ownInfo(const Device& own, const std::optional<std::string>& uuid) {
  InfoRegisterDto info;
  info.uuid = uuid.value_or("");
  info.alias = own.alias;
  info.version = own.version;
  info.deviceModel = own.deviceModel;
  info.deviceType = own.deviceType;
  info.fingerprint = own.fingerprint;
  info.port = own.port;
  info.protocol = own.https ? ProtocolType::https : ProtocolType::http;
  info.download = own.download;
  return info;
}

// The accepted files by id: for v1 peers the whole answer, else the `files` of the answer record.
// Only files of the offer are kept: anything else in the answer is ignored, and the peer cannot choose
// the table's keys.
SendTokens readTokens(const HttpClientResponse& answer, bool legacy,
                      std::optional<std::string>& remoteSessionId, const OrderedMap<SendingFile>& offered) {
  SendTokens tokens;
  if (answer.status == 204) return tokens;
  if (legacy) {
    for (auto& [id, token] : decodeValue<OrderedMap<std::string>>(readBoundedJson(answer.body))) {
      if (offered.contains(id)) tokens.insert_or_assign(id, token);
    }
    return tokens;
  }
  // Thousands of tokens go from the text straight into the table, with no JSON tree of them.
  JsonMemberStream files{.rootKey = "files",
                         .onBegin = [&] { tokens.clear(); },
                         .onMember =
                             [&](std::string&& id, Json&& token) {
                               try {
                                 std::string text = decodeValue<std::string>(token);
                                 if (offered.contains(id))
                                   tokens.insert_or_assign(std::move(id), std::move(text));
                               } catch (const DecodeError& error) {
                                 throw error.under(id).under("files");
                               }
                             }};
  // The rest is read as the record: a "files" that is not an object is refused there.
  remoteSessionId =
      fromJson<PrepareUploadResponseDto>(readBoundedJson(answer.body, JsonLimits{}, &files)).sessionId;
  return tokens;
}

// The start of a prepared body that is read ahead: all of a small file, the first piece of a large one.
constexpr std::size_t readAheadBytes = 64 * 1024;

}  // namespace

struct SendNotifier::SessionUploads {
  // The peer's token for each accepted file; a file takes its own (out of this table) when its upload
  // starts.
  SendTokens tokens;
  std::shared_ptr<KeptConnection> connection = std::make_shared<KeptConnection>();
  std::optional<std::string> nextFileId;
  std::string preparedFileId;
  std::shared_ptr<FileBodySource> prepared;
};

PeerAnswerError::PeerAnswerError(int status, std::string body)
    : std::runtime_error(fmt::format("The peer answered {}", status)),
      _status(status),
      _body(std::move(body)) {}

SendNotifier::SendNotifier(asio::any_io_executor executor, SendPorts& ports, SendFlowPort& flow,
                           const Clock& clock, SendOptions options)
    : _executor(std::move(executor)), _ports(ports), _flow(flow), _clock(clock), _options(options) {}

template <class Change>
bool SendNotifier::updateSession(const std::string& sessionId, Change&& change) {
  if (!state()->contains(sessionId)) return false;
  SendSessions sessions = *state();
  change(*sessions.find(sessionId));
  setState(std::move(sessions));
  return true;
}

asio::awaitable<void> SendNotifier::startSession(bool background, std::vector<CrossFile> items, Device target,
                                                 bool autoFinish, std::shared_ptr<SendFileObserver> chat,
                                                 std::optional<std::string> pin) {
  auto held = std::make_shared<const std::vector<CrossFile>>(std::move(items));
  auto session = startSession(background, std::move(held), std::move(target), autoFinish, std::move(chat),
                              std::move(pin));
  co_await std::move(session);
}

asio::awaitable<void> SendNotifier::startSession(bool background,
                                                 std::shared_ptr<const std::vector<CrossFile>> items,
                                                 Device target, bool autoFinish,
                                                 std::shared_ptr<SendFileObserver> chat,
                                                 std::optional<std::string> pin) {
  const auto client = _ports.transferClient();
  const auto offerCancel = std::make_shared<CancelToken>();
  const std::string sessionId = Uuid::v4();
  const bool legacy = target.version == "1.0";

  SendSessionState created;
  created.sessionId = sessionId;
  created.background = background;
  created.status = SessionStatus::waiting;
  created.target = target;
  created.cancelToken = offerCancel;
  for (const auto& item : *items) {
    FileDto dto = offeredFile(item, items->size() == 1, legacy);
    std::string id = dto.id;
    created.files.insertOrAssign(
        id, SendingFile{std::move(dto), FileStatus::queue, std::nullopt, item.thumbnail, item.asset,
                        item.path, item.bytes, std::nullopt});
  }
  items.reset();
  // An offer of thousands of files is megabytes: only its text is kept, written from the session's
  // files.
  auto offer = std::make_shared<const std::string>(
      offerText(ownInfo(_ports.ownDevice(), _ports.deviceUuid()), created.files));
  update([&](SendSessions& sessions) { sessions.insertOrAssign(sessionId, std::move(created)); });
  if (chat) _chatSessions.insert_or_assign(sessionId, std::move(chat));

  if (!background) _flow.sessionOpened(sessionId);

  auto fail = [&](SessionStatus status, std::optional<std::string> message) {
    updateSession(sessionId, [&](SendSessionState& s) {
      s.status = status;
      s.errorMessage = std::move(message);
    });
  };

  // A PIN given already was typed for this send: its refusal is a wrong PIN, as a second attempt's is.
  bool firstAttempt = !pin;
  HttpClientResponse answer;
  for (;;) {
    QueryParameters query;
    if (pin) query.emplace_back("pin", *pin);
    query.emplace_back("autoFinish", autoFinish ? "true" : "false");
    HttpClientRequest request;
    request.method = HttpMethod::post;
    request.url = kestrow::target(ApiRoute::prepareUpload, target, query);
    request.body = std::make_shared<StringBodySource>(offer, "application/json; charset=utf-8");
    request.expectedFingerprint = pinnedFingerprint(target);
    request.cancelToken = offerCancel;
    try {
      answer = co_await client->send(std::move(request));
    } catch (...) {
      fail(SessionStatus::finishedWithErrors, humanErrorMessage(std::current_exception()));
      co_return;
    }
    if (answer.status != 401) break;

    co_await sleepAsync(static_cast<int>(_options.pinDialogDelay.count()));
    if (!session(sessionId)) co_return;
    auto asked = _flow.askPin(!firstAttempt);
    const std::optional<std::string> typed = co_await std::move(asked);
    firstAttempt = false;
    if (!session(sessionId)) co_return;
    if (!typed) {
      updateSession(sessionId, [](SendSessionState& s) { s.status = SessionStatus::canceledBySender; });
      _flow.pinEntryAbandoned(sessionId);
      co_return;
    }
    pin = *typed;
  }

  // Asked for the last time: the offer's text (megabytes for thousands of files) goes now, not with
  // the session.
  offer.reset();

  switch (answer.status) {
    case 403:
      fail(SessionStatus::declined, std::nullopt);
      co_return;
    case 409:
      fail(SessionStatus::recipientBusy, std::nullopt);
      co_return;
    case 429:
      fail(SessionStatus::tooManyAttempts, std::nullopt);
      co_return;
    default:
      break;
  }
  if (!answer.ok()) {
    fail(SessionStatus::finishedWithErrors,
         humanErrorMessage(std::make_exception_ptr(PeerAnswerError(answer.status, answer.body))));
    co_return;
  }

  const SendSessionState* current = session(sessionId);
  if (!current) co_return;
  std::optional<std::string> remoteSessionId;
  SendTokens tokens;
  try {
    tokens = readTokens(answer, legacy, remoteSessionId, current->files);
  } catch (...) {
    fail(SessionStatus::finishedWithErrors, humanErrorMessage(std::current_exception()));
    co_return;
  }
  if (tokens.empty()) {
    updateSession(sessionId, [](SendSessionState& s) { s.status = SessionStatus::finished; });
    if (!background) _flow.transferEndedWithoutFiles();
    closeSession(sessionId);
    co_return;
  }

  // Only the files left out change now; each accepted file takes its token when its upload starts,
  // so that the session's files are never held in two versions at once (thousands of them are
  // megabytes).
  std::vector<std::string> skipped;
  for (const auto& [fileId, file] : current->files) {
    if (!tokens.contains(fileId)) skipped.push_back(fileId);
  }
  if (!background) _flow.transferStarted(sessionId, _ports.sendMode(), autoFinish);
  updateSession(sessionId, [&](SendSessionState& s) {
    s.remoteSessionId = remoteSessionId;
    for (const auto& fileId : skipped) {
      if (auto* f = s.files.find(fileId)) f->status = FileStatus::skipped;
    }
    s.status = SessionStatus::sending;
  });
  // A diagnostic line only; a session of thousands of files is long, so it is built only when logged.
  if (LogRoot::isLoggable(LogLevel::fine)) {
    if (const SendSessionState* started = session(sessionId))
      sendNotifierLog().fine("sessionId1=" + toString(*started));
  }
  // Swapped, not assigned: an assigned empty text would keep the answer's buffer for the session.
  std::string().swap(answer.body);
  answer = {};
  auto uploads = uploadAll(sessionId, std::move(tokens));
  co_await std::move(uploads);
}

asio::awaitable<void> SendNotifier::uploadAll(std::string sessionId, SendTokens tokens) {
  updateSession(sessionId, [&](SendSessionState& s) { s.startTime = _clock.nowMillis(); });
  SessionUploads uploads;
  uploads.tokens = std::move(tokens);
  // In the session's order, by position: a session's files are only ever removed all at once, and a
  // list of thousands of ids is not copied aside.
  for (std::size_t i = 0;; ++i) {
    const SendSessionState* current = session(sessionId);
    if (!current || i >= current->files.size()) break;
    std::string fileId = current->files.begin()[static_cast<std::ptrdiff_t>(i)].first;
    uploads.nextFileId.reset();
    if (i + 1 < current->files.size())
      uploads.nextFileId = current->files.begin()[static_cast<std::ptrdiff_t>(i + 1)].first;
    auto upload = uploadFile(std::move(fileId), sessionId, &uploads);
    if (!co_await std::move(upload)) break;
  }

  const SendSessionState* current = session(sessionId);
  if (!current) co_return;
  if (current->status != SessionStatus::sending) {
    sendNotifierLog().info("Transfer was canceled.");
    co_return;
  }
  bool anyFailed = false;
  for (const auto& [fileId, file] : current->files)
    anyFailed = anyFailed || file.status == FileStatus::failed;
  if (!anyFailed && current->background) {
    closeSession(sessionId);
    sendNotifierLog().info("Transfer finished and session removed.");
    co_return;
  }
  updateSession(sessionId, [&](SendSessionState& s) {
    s.status = anyFailed ? SessionStatus::finishedWithErrors : SessionStatus::finished;
    s.endTime = _clock.nowMillis();
  });
  sendNotifierLog().info(anyFailed ? "Transfer finished with errors." : "Transfer finished successfully.");
}

asio::awaitable<bool> SendNotifier::sendFile(std::string fileId, std::string sessionId) {
  auto upload = uploadFile(std::move(fileId), std::move(sessionId), nullptr);
  co_return co_await std::move(upload);
}

void SendNotifier::prepareNext(const std::string& sessionId, SessionUploads& uploads) const {
  if (!uploads.nextFileId || uploads.preparedFileId == *uploads.nextFileId) return;
  const SendSessionState* current = session(sessionId);
  const SendingFile* next = current ? current->files.find(*uploads.nextFileId) : nullptr;
  if (!next || !(next->token || uploads.tokens.contains(*uploads.nextFileId)) || !next->path ||
      next->path->starts_with("content://"))
    return;
  try {
    auto body = std::make_shared<FileBodySource>(*next->path);
    body->readAhead(readAheadBytes);
    uploads.prepared = std::move(body);
    uploads.preparedFileId = *uploads.nextFileId;
  } catch (const std::exception&) {
    // Opened again in its own turn, which reports the failure.
  }
}

asio::awaitable<bool> SendNotifier::uploadFile(std::string fileId, std::string sessionId,
                                               SessionUploads* uploads) {
  const SendSessionState* current = session(sessionId);
  if (!current) co_return false;
  const SendingFile* found = current->files.find(fileId);
  if (!found) co_return true;
  SendTokens::iterator handedOut;
  bool fromTable = false;
  if (uploads && !found->token) {
    handedOut = uploads->tokens.find(fileId);
    fromTable = handedOut != uploads->tokens.end();
  }
  if (!found->token && !fromTable) co_return true;  // not accepted
  if (current->status != SessionStatus::sending && current->status != SessionStatus::finishedWithErrors) {
    co_return false;
  }
  SendingFile file = *found;
  // The token moves into the file: the session's table of tokens shrinks as the uploads go.
  if (fromTable) {
    file.token = std::move(handedOut->second);
    uploads->tokens.erase(handedOut);
  }
  const Device target = current->target;
  const auto remoteSessionId = current->remoteSessionId;

  // A line per file is a detail: sessions of thousands of small files would spend more on it than on
  // the files.
  if (LogRoot::isLoggable(LogLevel::fine)) sendNotifierLog().fine("Sending " + file.file.fileName);
  const auto cancel = std::make_shared<CancelToken>();
  updateSession(sessionId, [&](SendSessionState& s) {
    if (auto* f = s.files.find(fileId)) {
      f->status = FileStatus::sending;
      f->token = file.token;
    }
    s.cancelToken = cancel;
  });

  std::optional<std::string> error;
  try {
    std::shared_ptr<BodySource> body;
    if (file.path) {
      if (file.path->starts_with("content://")) throw std::runtime_error("Content URIs cannot be read here");
      if (uploads && uploads->prepared && uploads->preparedFileId == fileId) {
        body = std::move(uploads->prepared);
      } else {
        body = std::make_shared<FileBodySource>(*file.path);
      }
    } else if (file.bytes) {
      body = std::make_shared<BytesBodySource>(*file.bytes);
    } else {
      throw std::runtime_error("Nothing to send for " + file.file.fileName);
    }
    // The peer was promised this many bytes; a file that changed since it was chosen would break the
    // upload half-way, so it fails here with a clear text.
    if (body->size() != static_cast<std::uint64_t>(file.file.size)) {
      throw std::runtime_error(fmt::format("{} changed since it was chosen ({} bytes offered, {} now)",
                                           file.file.fileName, file.file.size, body->size()));
    }

    QueryParameters query;
    if (remoteSessionId) query.emplace_back("sessionId", *remoteSessionId);
    query.emplace_back("fileId", fileId);
    query.emplace_back("token", *file.token);
    query.emplace_back("isChat", _chatSessions.contains(sessionId) ? "true" : "false");
    HttpClientRequest request;
    request.method = HttpMethod::post;
    request.url = kestrow::target(ApiRoute::upload, target, query);
    request.headers = {{"Content-Type", file.file.lookupMime()}};
    request.body = std::move(body);
    request.expectedFingerprint = pinnedFingerprint(target);
    request.cancelToken = cancel;
    auto throttle = std::make_shared<ProgressThrottle>(_clock, _options.progressInterval);
    if (uploads) request.connection = uploads->connection;
    request.onSendProgress = [this, throttle, fileId, sessionId, uploads](std::uint64_t sent,
                                                                          std::uint64_t total) {
      // The whole body is out: the next file is made ready while the peer stores this one.
      if (sent == total && uploads) prepareNext(sessionId, *uploads);
      if (total > 0 && throttle->due()) {
        _ports.setProgress(fileId, sessionId, static_cast<double>(sent) / static_cast<double>(total));
      }
    };
    const auto answer = co_await _ports.transferClient()->send(std::move(request));
    if (!answer.ok()) throw PeerAnswerError(answer.status, answer.body);

    _ports.setProgress(fileId, sessionId, 1.0);
    _ports.addSendHistory(AddSendHistoryEntryAction{Uuid::v4(), file.file.fileName, file.file.fileType,
                                                    file.path, file.file.size, target.alias,
                                                    DateTime::fromTimePoint(_clock.now(), true)});
  } catch (...) {
    error = humanErrorMessage(std::current_exception());
    sendNotifierLog().warning("Error while sending file " + file.file.fileName, error);
  }

  updateSession(sessionId, [&](SendSessionState& s) {
    if (auto* f = s.files.find(fileId)) {
      f->status = error ? FileStatus::failed : FileStatus::finished;
      f->errorMessage = error;
    }
  });
  if (const auto chat = _chatSessions.find(sessionId); chat != _chatSessions.end()) {
    const auto observer = chat->second;
    observer->fileEnded(file.path, file.file.fileName, !error);
  }
  co_return true;
}

void SendNotifier::cancelSession(const std::string& sessionId) {
  const SendSessionState* current = session(sessionId);
  if (!current) return;
  const SendSessionState snapshot = *current;
  // The peer hears of the cancel before its upload breaks: it then shows the session as cancelled by
  // the sender, not as a file that failed. The upload stops once the notice is answered or has failed
  // (the discovery client's short time-out bounds that).
  notifyPeerOfCancel(snapshot, snapshot.cancelToken);
  closeSession(sessionId);
}

void SendNotifier::notifyPeerOfCancel(const SendSessionState& session, std::shared_ptr<CancelToken> then) {
  const auto stopUpload = [then] {
    if (then) then->cancel();
  };
  try {
    std::optional<QueryParameters> query;
    if (session.remoteSessionId) query = QueryParameters{{"sessionId", *session.remoteSessionId}};
    HttpClientRequest request;
    request.method = HttpMethod::post;
    request.url = kestrow::target(ApiRoute::cancel, session.target, query);
    request.expectedFingerprint = pinnedFingerprint(session.target);
    auto client = _ports.discoveryClient();
    asio::co_spawn(
        _executor,
        [client, request = std::move(request), stopUpload]() mutable -> asio::awaitable<void> {
          try {
            co_await client->send(std::move(request));
          } catch (...) {
            // Best effort: a peer that is gone has nothing left to cancel.
          }
          stopUpload();
        },
        asio::detached);
  } catch (const std::exception& e) {
    sendNotifierLog().warning("Error while canceling session", e.what());
    stopUpload();
  }
}

void SendNotifier::cancelSessionByReceiver(const std::string& sessionId) {
  const SendSessionState* current = session(sessionId);
  if (!current) return;
  if (current->cancelToken) current->cancelToken->cancel();
  updateSession(sessionId, [&](SendSessionState& s) {
    s.status = SessionStatus::canceledByReceiver;
    s.endTime = _clock.nowMillis();
  });
}

void SendNotifier::closeSession(const std::string& sessionId) {
  const SendSessionState* current = session(sessionId);
  if (!current) return;
  const SessionStatus status = current->status;
  _ports.removeProgress(sessionId);
  _chatSessions.erase(sessionId);
  update([&](SendSessions& sessions) { sessions.erase(sessionId); });
  if (status == SessionStatus::finished && _ports.sendMode() == SendMode::single) {
    _ports.clearSelection();
  }
}

void SendNotifier::clearAllSessions() {
  // A session that is no longer shown must not go on sending unseen.
  const auto sessions = state();
  _chatSessions.clear();
  setState(SendSessions{});
  for (const auto& [id, s] : *sessions) {
    if (s.cancelToken) s.cancelToken->cancel();
  }
  _ports.removeAllProgress();
}

asio::awaitable<SendNotifier::MessageDelivery> SendNotifier::sendMessage(std::string message, Device peer) {
  try {
    const std::string scheme = peer.https ? "https" : "http";
    const std::string url = fmt::format("{}://{}:{}{}", scheme, peer.ip, peer.port, serverPaths::sendMessage);
    // A peer with a receive PIN answers 401 until it is given: the person is asked as for an offer,
    // again after a wrong one; closing the dialog gives the text up.
    std::optional<std::string> pin;
    bool firstAttempt = true;
    for (;;) {
      HttpClientRequest request;
      request.method = HttpMethod::post;
      request.url = pin ? url + "?" + encodeQuery(QueryParameters{{"pin", *pin}}) : url;
      request.body = std::make_shared<StringBodySource>(message, "application/json; charset=utf-8");
      request.expectedFingerprint = pinnedFingerprint(peer);
      // Named: g++ 12 destroys the temporaries of a co_await expression twice when it throws.
      const auto client = _ports.discoveryClient();
      auto sending = client->send(std::move(request));
      const auto answer = co_await std::move(sending);
      if (answer.status == 200) {
        sendNotifierLog().fine("object --- 消息发送成功");
        co_return MessageDelivery{.delivered = true, .peerAnswered = true, .pin = pin};
      }
      if (answer.status != 401)
        co_return MessageDelivery{.delivered = false, .peerAnswered = answer.status > 0};
      auto pause = sleepAsync(static_cast<int>(_options.pinDialogDelay.count()));
      co_await std::move(pause);
      auto asked = _flow.askPin(!firstAttempt);
      const std::optional<std::string> typed = co_await std::move(asked);
      firstAttempt = false;
      if (!typed) co_return MessageDelivery{.delivered = false, .peerAnswered = true, .pinCancelled = true};
      pin = *typed;
    }
  } catch (const std::exception& e) {
    sendNotifierLog().fine(std::string("object --- 消息发送失败") + e.what());
  }
  co_return MessageDelivery{};
}

std::string SendNotifier::humanErrorMessage(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const PeerAnswerError& e) {
    std::string message = e.body();
    // Not JSON: the body itself is the message.
    if (const auto body = tryReadBoundedJson(e.body())) {
      if (const auto it = body->find("message"); body->is_object() && it != body->end() && it->is_string()) {
        message = it->get<std::string>();
      }
    }
    if (message.size() > maxShownAnswerBytes) {
      std::size_t cut = maxShownAnswerBytes;
      // Never split a UTF-8 sequence: the text goes to the screen.
      while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80) --cut;
      message = message.substr(0, cut) + "…";
    }
    return fmt::format("[{}] {}", e.status(), message);
  } catch (const std::exception& e) {
    return ReadableError::of(e);
  } catch (...) {
    return "Unknown error";
  }
}

}  // namespace kestrow
