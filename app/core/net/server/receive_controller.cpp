#include "core/net/server/receive_controller.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/model/bounded_json.h"
#include "core/model/device_conversions.h"
#include "core/model/prepare_upload_request_dto.h"
#include "core/net/http/http_client.h"
#include "core/net/http/http_request.h"
#include "core/net/server/receive_controller_internal.h"
#include "core/net/server/receive_response_channel.h"
#include "core/protocol/api_route.h"
#include "core/runtime/await.h"
#include "core/runtime/clock_timer.h"
#include "core/runtime/log_util.h"
#include "core/util/uuid.h"

namespace asio = boost::asio;

namespace kestrow {

namespace {

// Sums of offered sizes stop here instead of wrapping.
constexpr std::uint64_t maxOfferedBytes = std::uint64_t{1} << 62;

// Bytes an unprivileged writer may still use where `directory` is, or at the nearest folder above it
// that exists (a destination is made with the first file); none when that cannot be told.
std::optional<std::uint64_t> freeSpaceAt(std::filesystem::path directory) {
  for (int up = 0; up < 64 && !directory.empty(); ++up) {
    std::error_code ec;
    const auto info = std::filesystem::space(directory, ec);
    if (!ec) return static_cast<std::uint64_t>(info.available);
    if (directory == directory.parent_path()) break;
    directory = directory.parent_path();
  }
  return std::nullopt;
}

}  // namespace

namespace receive_detail {

const Logger& logger() {
  return Logger::named("ReceiveController");
}

asio::awaitable<void> answer(HttpRequest& request, int status, std::optional<Json> body,
                             std::optional<std::string> message) {
  try {
    if (status == 204) {
      // "No Content" carries no body: an empty object there would be read as the start of the next
      // answer on a kept-alive connection.
      auto respond = request.respond(204, "application/json; charset=utf-8", std::string());
      co_await std::move(respond);
      co_return;
    }
    auto respond = request.respondJson(status, std::move(body), std::move(message));
    co_await std::move(respond);
  } catch (const std::exception& e) {
    logger().fine(std::string("Could not answer: ") + e.what());
  }
}

asio::awaitable<void> answerText(HttpRequest& request, int status, std::string json) {
  try {
    auto respond = request.respond(status, "application/json; charset=utf-8", std::move(json));
    co_await std::move(respond);
  } catch (const std::exception& e) {
    logger().fine(std::string("Could not answer: ") + e.what());
  }
}

}  // namespace receive_detail

using receive_detail::answer;
using receive_detail::logger;

namespace {

// Length of a text in UTF-16 code units, as the history records a text message's size.
std::int64_t utf16Length(const std::string& text) {
  std::int64_t units = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// The offer, or none when the body is not such an object (or holds more files than allowed).
// An offer as the session holds it: the sender's info, and the files keyed by their ids, each with its
// token (the peer learns a token only if its file is accepted, and the answer then changes only the
// files left out, so that a session of thousands is never held in two versions while it is published).
struct Offer {
  InfoRegisterDto info;
  OrderedMap<ReceivingFile> files;
};

// An offer of thousands of files is megabytes of text, and would be more as a JSON tree: each file is
// read into the session's table as the text is parsed (only the rest of the offer becomes a tree), and
// each piece of the text goes once it is parsed, so the text and the table it becomes never stand
// whole side by side. More files than `maxFiles` end the reading at the first one past.
std::optional<Offer> readOffer(TextPieces text, std::size_t maxFiles) {
  try {
    Offer offer;
    JsonMemberStream files{
        .rootKey = "files",
        .onBegin = [&] { offer.files = OrderedMap<ReceivingFile>(); },
        .onMember =
            [&](std::string&& id, Json&& file) {
              FileDto normal = decodeValue<FileDto>(file);
              // The key of the offer's map is the file's id from here on: tokens, uploads and the
              // selection all use it, whatever the entry itself says.
              normal.id = id;
              offer.files.insertOrAssign(
                  id,
                  ReceivingFile{.file = std::move(normal), .status = FileStatus::queue, .token = Uuid::v4()});
              if (offer.files.size() > maxFiles) throw std::length_error("Too many files offered");
            },
    };
    Json body = readBoundedJson(std::move(text), JsonLimits{}, &files);
    if (!body.is_object()) return std::nullopt;
    // A "files" that is not an object offers nothing.
    if (const auto found = body.find("files"); found != body.end() && !found->is_object()) {
      offer.files = OrderedMap<ReceivingFile>();
      *found = Json::object();
    }
    offer.info = fromJson<PrepareUploadRequestDto>(body).info;
    return offer;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool hasEnded(SessionStatus status) {
  return status == SessionStatus::finished || status == SessionStatus::finishedWithErrors ||
         status == SessionStatus::canceledBySender || status == SessionStatus::canceledByReceiver ||
         status == SessionStatus::declined;
}

asio::awaitable<void> notifySender(std::shared_ptr<const HttpClient> client, std::string url,
                                   std::optional<std::string> fingerprint) {
  try {
    HttpClientRequest request{.method = HttpMethod::post, .url = url, .expectedFingerprint = fingerprint};
    auto exchange = client->send(std::move(request));
    co_await std::move(exchange);
  } catch (const std::exception& e) {
    logger().warning("Failed to notify sender", e.what());
  }
}

}  // namespace

ReceiveController::ReceiveController(ServerService& server, Notifier<SettingsState>& settings,
                                     ReceivePorts& ports, ReceiveFlowPort& flow, FileIoPool& pool,
                                     boost::asio::any_io_executor executor, const Clock& clock,
                                     ReceiveOptions options)
    : _server(server),
      _serverAlive(server.aliveFlag()),
      _settings(settings),
      _ports(ports),
      _flow(flow),
      _saver(pool, clock, options.saver),
      _executor(std::move(executor)),
      _clock(clock),
      _options(options),
      _pins(clock, options.pinLimits) {
  _serverSubscription = _server.subscribe([this](const auto&) { onServerState(); });
}

ReceiveController::~ReceiveController() = default;

RouteInstaller ReceiveController::installer(std::shared_ptr<ReceiveController> controller) {
  return [controller](SimpleServerRouteBuilder& routes, const ServerRouteContext& context) {
    controller->installRoutes(routes, context);
  };
}

void ReceiveController::installRoutes(SimpleServerRouteBuilder& routes, const ServerRouteContext& context) {
  auto self = shared_from_this();
  routes.post("/api/Zephrin/v1/send-request",
              [self, context](HttpRequest& request) { return self->prepareUpload(request, 1, context); });
  routes.post("/api/Zephrin/v2/prepare-upload",
              [self, context](HttpRequest& request) { return self->prepareUpload(request, 2, context); });
  routes.post("/api/Zephrin/v1/send", [self](HttpRequest& request) { return self->upload(request, 1); });
  routes.post("/api/Zephrin/v2/upload", [self](HttpRequest& request) { return self->upload(request, 2); });
  routes.post("/api/Zephrin/v1/cancel", [self](HttpRequest& request) { return self->cancel(request, 1); });
  routes.post("/api/Zephrin/v2/cancel", [self](HttpRequest& request) { return self->cancel(request, 2); });
}

const ReceiveSessionState* ReceiveController::session() const {
  if (!*_serverAlive) return nullptr;
  const ServerState* state = _server.serverUtils().currentStateOrNull();
  return state && state->session ? &*state->session : nullptr;
}

void ReceiveController::updateSession(const std::function<void(ReceiveSessionState&)>& change) {
  if (!*_serverAlive) return;
  _server.serverUtils().updateState([&change](const std::optional<ServerState>& current) {
    if (!current || !current->session) return current;
    ServerState next = *current;
    change(*next.session);
    return std::optional<ServerState>(std::move(next));
  });
}

void ReceiveController::onServerState() {
  const ReceiveSessionState* current = session();
  // A session that went with a server stop leaves no progress behind.
  if (_knownSession && (!current || current->sessionId != *_knownSession)) {
    const std::string gone = *_knownSession;
    _knownSession.reset();
    _ports.removeProgress(gone);
  }
  if (current) _knownSession = current->sessionId;
  if (!_waiting) return;
  if (!current || current->responseHandler != _waiting) {
    // The session went away (closed, or the server stopped) while its offer waited.
    auto waiting = std::move(_waiting);
    _waiting.reset();
    waiting->close();
  }
}

void ReceiveController::acceptFileRequest(OrderedMap<std::string> selection) {
  const ReceiveSessionState* current = session();
  if (!current || !current->responseHandler || current->responseHandler->isClosed()) return;
  current->responseHandler->send(std::move(selection));
}

void ReceiveController::declineFileRequest() {
  const ReceiveSessionState* current = session();
  if (!current || !current->responseHandler || current->responseHandler->isClosed()) return;
  current->responseHandler->send(std::nullopt);
}

void ReceiveController::closeSession() {
  removeSession(true);
}

void ReceiveController::removeSession(bool cutUploadsNow) {
  const ReceiveSessionState* current = session();
  if (!current) return;
  const std::string sessionId = current->sessionId;
  _shownSession.reset();
  _quickSaveSession.reset();
  _withdrawnOffer.reset();
  if (current->responseHandler) current->responseHandler->close();
  if (cutUploadsNow) cutUploads(sessionId, "its session was closed");
  _server.serverUtils().updateState([](const std::optional<ServerState>& state) {
    if (!state) return state;
    ServerState next = *state;
    next.session.reset();
    return std::optional<ServerState>(std::move(next));
  });
  _ports.removeProgress(sessionId);
}

void ReceiveController::cancelSession() {
  const ReceiveSessionState* current = session();
  if (!current) return;
  const std::string sessionId = current->sessionId;
  logSessionEnd(sessionId, SessionStatus::canceledByReceiver, "canceled by the receiver");
  auto client = _ports.discoveryClient();
  if (!client) {
    closeSession();
    return;
  }
  const Device& sender = current->sender;
  const std::string url = target(ApiRoute::cancel, sender, QueryParameters{{"sessionId", sessionId}});
  std::optional<std::string> fingerprint;
  if (sender.https && !sender.fingerprint.empty()) fingerprint = sender.fingerprint;
  // The sender hears of the cancel before its upload breaks: it then tells its person that the
  // receiver canceled, and sends none of its other files. Its uploads are cut once it has heard (or
  // could not be told); a file that is complete meanwhile gives its name back.
  removeSession(false);
  asio::co_spawn(_executor,
                 tellSenderThenCut(weak_from_this(), std::move(client), url, fingerprint, sessionId),
                 asio::detached);
}

asio::awaitable<void> ReceiveController::tellSenderThenCut(std::weak_ptr<ReceiveController> weak,
                                                           std::shared_ptr<const HttpClient> client,
                                                           std::string url,
                                                           std::optional<std::string> fingerprint,
                                                           std::string sessionId) {
  auto notice = notifySender(std::move(client), std::move(url), std::move(fingerprint));
  co_await std::move(notice);
  if (auto self = weak.lock()) self->cutUploads(sessionId, "its session was canceled by the receiver");
}

void ReceiveController::logSessionEnd(const std::string& sessionId, SessionStatus status,
                                      const std::string& how) const {
  const std::string line = "Receive session " + sessionId + " ended";
  // What the person chose is news; what went wrong on the way is a warning with its reason.
  if (status == SessionStatus::finishedWithErrors || status == SessionStatus::canceledBySender) {
    logger().warning(line, how);
  } else {
    logger().info(line + ": " + how);
  }
}

void ReceiveController::cancelBySender(const std::string& how) {
  const ReceiveSessionState* current = session();
  if (!current) return;
  const bool waiting = current->status == SessionStatus::waiting;
  const std::string sessionId = current->sessionId;
  logSessionEnd(sessionId, SessionStatus::canceledBySender, how);
  if (waiting) {
    _withdrawnOffer = sessionId;
    _flow.senderCancelledWhileWaiting();
  }
  const std::int64_t now = _clock.nowMillis();
  updateSession([now](ReceiveSessionState& s) {
    s.status = SessionStatus::canceledBySender;
    s.endTime = now;
  });
  // A sender may go on sending what it had under way, or never stop: nothing of it is written more.
  cutUploads(sessionId, "its sender canceled the session");
  closeIfEndedAndUnshown();
}

bool ReceiveController::closeIfEndedAndUnshown(bool newOffer) {
  const ReceiveSessionState* current = session();
  if (!current) return true;
  if (!hasEnded(current->status)) return false;
  // What a page shows of an offer withdrawn before it was answered, or of a quick save, gives way to
  // the next offer; an accepted session's outcome stays until the person has seen it.
  const bool givesWay =
      newOffer && (_withdrawnOffer == current->sessionId || _quickSaveSession == current->sessionId);
  if (_shownSession == current->sessionId && !givesWay) return false;
  if (!newOffer && _quickSaveSession == current->sessionId && current->status != SessionStatus::finished) {
    return false;
  }
  closeSession();
  _flow.unshownSessionEnded();
  return true;
}

void ReceiveController::failIfIdle(const std::string& sessionId) {
  const ReceiveSessionState* current = session();
  if (!current || current->sessionId != sessionId || current->status != SessionStatus::sending) return;
  if (_clock.steadyNow() - _lastActivity < _options.idleTimeout) return;
  const auto seconds = std::chrono::duration<double>(_options.idleTimeout).count();
  // Until its first upload begins, the session's last activity is the answer to its offer.
  if (!current->startTime) {
    failSession(sessionId, fmt::format("No upload began within {:g} s of the answer to the offer", seconds));
    return;
  }
  failSession(sessionId, fmt::format("Nothing received for {:g} s while files were still to come", seconds));
}

void ReceiveController::failSession(const std::string& sessionId, const std::string& reason) {
  const ReceiveSessionState* current = session();
  if (!current || current->sessionId != sessionId || current->status != SessionStatus::sending) return;
  logSessionEnd(sessionId, SessionStatus::finishedWithErrors, reason);
  refuseSender(current->sender.ip, reason);
  const std::int64_t now = _clock.nowMillis();
  updateSession([&](ReceiveSessionState& s) {
    for (const auto& id : s.files.keys()) {
      ReceivingFile* file = s.files.find(id);
      if (file->status == FileStatus::queue || file->status == FileStatus::sending) {
        setFileStatus(s, *file, FileStatus::failed);
        file->errorMessage = reason;
      }
    }
    s.status = SessionStatus::finishedWithErrors;
    s.endTime = now;
  });
  for (auto& [key, upload] : _uploadsRunning) {
    if (upload.sessionId == sessionId) upload.cutFor = reason;
  }
  dropUnwantedUploads();
  closeIfEndedAndUnshown();
}

void ReceiveController::refuseSender(const std::string& ip, const std::string& reason) {
  if (_options.cutSenderRefusal <= std::chrono::milliseconds::zero() || _options.maxRefusedSenders == 0)
    return;
  const auto now = _clock.steadyNow();
  std::erase_if(_refusedSenders, [&](const SenderRefusal& r) { return r.until <= now || r.ip == ip; });
  if (_refusedSenders.size() >= _options.maxRefusedSenders) {
    _refusedSenders.erase(
        std::min_element(_refusedSenders.begin(), _refusedSenders.end(),
                         [](const SenderRefusal& a, const SenderRefusal& b) { return a.until < b.until; }));
  }
  _refusedSenders.push_back(
      SenderRefusal{.ip = ip, .until = now + _options.cutSenderRefusal, .reason = reason});
  logger().warning(fmt::format("Offers from {} are refused for {:g} s after its session was cut", ip,
                               std::chrono::duration<double>(_options.cutSenderRefusal).count()));
}

const ReceiveController::SenderRefusal* ReceiveController::refusalOf(const std::string& ip) {
  const auto now = _clock.steadyNow();
  std::erase_if(_refusedSenders, [&](const SenderRefusal& r) { return r.until <= now; });
  for (const auto& refusal : _refusedSenders) {
    if (refusal.ip == ip) return &refusal;
  }
  return nullptr;
}

std::optional<std::string> ReceiveController::tooSlow(RunningUpload& upload,
                                                      std::chrono::steady_clock::time_point now) const {
  auto& samples = upload.samples;
  const std::uint64_t read = *upload.read;
  if (samples.empty() || samples.back().first < now) {
    samples.emplace_back(now, read);
  } else {
    samples.back().second = read;
  }
  // The window starts at the last look at or before its length ago; older looks are of no more use.
  const auto windowStart = now - _options.uploadRateWindow;
  std::size_t first = 0;
  while (first + 1 < samples.size() && samples[first + 1].first <= windowStart) ++first;
  samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(first));
  if (samples.front().first > windowStart || upload.request->bodyComplete()) return std::nullopt;
  const double windowSeconds = std::chrono::duration<double>(_options.uploadRateWindow).count();
  const auto needed =
      static_cast<std::uint64_t>(static_cast<double>(_options.minUploadBytesPerSecond) * windowSeconds);
  const std::uint64_t brought = read - std::min(read, samples.front().second);
  if (brought >= needed) return std::nullopt;
  return fmt::format("{} bytes in the last {:.0f} s, fewer than the {} a link on the local network brings",
                     brought, std::chrono::duration<double>(now - samples.front().first).count(), needed);
}

void ReceiveController::cutUploads(const std::string& sessionId, const std::string& reason) {
  for (auto& [key, upload] : _uploadsRunning) {
    if (upload.sessionId != sessionId || upload.dropped) continue;
    if (!upload.cutFor) upload.cutFor = reason;
    upload.dropped = true;
    logger().warning(
        fmt::format("Dropped the upload of {} from {}: {}", upload.fileId, upload.request->ip(), reason));
    // The read under way fails once the loop gets to it; the handler then takes the entry out.
    upload.request->abort();
  }
}

void ReceiveController::dropUnwantedUploads() {
  const auto now = _clock.steadyNow();
  const ReceiveSessionState* current = session();
  std::vector<HttpRequest*> unwanted;
  // The session of the first upload found too slow, and why.
  std::optional<std::pair<std::string, std::string>> slow;
  for (auto& [key, upload] : _uploadsRunning) {
    const ReceivingFile* file =
        current && current->sessionId == upload.sessionId ? current->files.find(upload.fileId) : nullptr;
    const bool wanted = file && (file->status == FileStatus::queue || file->status == FileStatus::sending);
    if (!wanted) {
      if (!upload.dropped) {
        logger().warning(fmt::format("Dropped the upload of {} from {}: its session ended", upload.fileId,
                                     upload.request->ip()));
      }
      upload.dropped = true;
      unwanted.push_back(upload.request);
      continue;
    }
    if (auto reason = tooSlow(upload, now); reason && !slow) {
      slow.emplace(upload.sessionId, fmt::format("The upload of {} from {} was too slow: {}", upload.fileId,
                                                 upload.request->ip(), *reason));
    }
  }
  // Each read under way fails once the loop gets to it; the handlers then take their entries out.
  for (HttpRequest* request : unwanted) request->abort();
  // Its session ends: a sender that trickles would otherwise send the file again just as slowly.
  if (slow) failSession(slow->first, slow->second);
}

std::chrono::milliseconds ReceiveController::untilNextIdleLook() const {
  // The look that finds the session idle comes as its idle time runs out: the cut frees the receiver
  // then, not up to a check interval later.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(_options.idleTimeout -
                                                                 (_clock.steadyNow() - _lastActivity));
  return std::clamp(left, std::chrono::milliseconds(1),
                    std::max(_options.idleCheckInterval, std::chrono::milliseconds(1)));
}

void ReceiveController::watchIdle(const std::string& sessionId) {
  touch();
  std::weak_ptr<ReceiveController> weak = weak_from_this();
  auto watch = [](std::weak_ptr<ReceiveController> weak, asio::any_io_executor executor,
                  std::string id) -> asio::awaitable<void> {
    asio::steady_timer timer(executor);
    for (;;) {
      {
        auto self = weak.lock();
        if (!self) co_return;
        timer.expires_after(self->untilNextIdleLook());
      }
      auto wait = timer.async_wait(asio::use_awaitable);
      co_await std::move(wait);
      auto self = weak.lock();
      if (!self) co_return;
      self->dropUnwantedUploads();
      self->failIfIdle(id);
      const ReceiveSessionState* current = self->session();
      if (!current || current->sessionId != id || current->status != SessionStatus::sending) co_return;
    }
  };
  asio::co_spawn(_executor, watch(std::move(weak), _executor, sessionId), asio::detached);
}

PinAttemptGuard::Verdict ReceiveController::checkReceivePin(const HttpRequest& request) {
  const auto settings = _settings.state();
  if (!settings->receivePin) return PinAttemptGuard::Verdict::allowed;
  PinAttemptGuard::Verdict verdict = PinAttemptGuard::Verdict::refused;
  // A favourite's address is the person's own device: strangers guessing cannot lock it out.
  const auto favorites = _ports.favorites();
  const bool known = std::any_of(favorites.begin(), favorites.end(),
                                 [&](const FavoriteDevice& favorite) { return favorite.ip == request.ip(); });
  const auto lockBefore = _pins.lockedUntil();
  const auto sent = request.queryParameter("pin");
  _server.serverUtils().updateState([&](const std::optional<ServerState>& state) {
    if (!state) return state;
    ServerState next = *state;
    verdict = _pins.check(*settings->receivePin, sent, request.ip(), next.pinAttempts, known);
    return std::optional<ServerState>(std::move(next));
  });
  // Never the PIN that was sent: a guess may be one digit off the right one.
  if (verdict == PinAttemptGuard::Verdict::refused && sent && !sent->empty()) {
    logger().info("Wrong receive PIN from " + request.ip());
  }
  if (const auto lock = _pins.lockedUntil(); lock && lock != lockBefore) pinLockStarted(*lock);
  return verdict;
}

void ReceiveController::pinLockStarted(std::chrono::steady_clock::time_point until) {
  const auto addresses = _pins.lockAddresses();
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(until - _clock.steadyNow()).count();
  const std::string from = fmt::format("{} address{}", addresses, addresses == 1 ? "" : "es");
  logger().warning(
      fmt::format("Wrong receive PINs from {}: devices not known here are refused for {} s", from, seconds));
  setPinGuessers(static_cast<std::int64_t>(addresses));
  std::weak_ptr<ReceiveController> weak = weak_from_this();
  auto end = [](std::weak_ptr<ReceiveController> weak, std::chrono::milliseconds wait,
                std::size_t addresses) -> asio::awaitable<void> {
    {
      auto self = weak.lock();
      if (!self) co_return;
      auto sleep = sleepFor(self->_clock, wait);
      self.reset();
      co_await std::move(sleep);
    }
    auto self = weak.lock();
    // A later lock (from addresses the lock lets through) ends on its own time.
    if (!self || self->_pins.lockedUntil()) co_return;
    logger().warning(
        fmt::format("Devices not known here are taken again after wrong receive PINs from {} address{}",
                    addresses, addresses == 1 ? "" : "es"));
    self->setPinGuessers(0);
  };
  asio::co_spawn(_executor,
                 end(std::move(weak),
                     std::chrono::ceil<std::chrono::milliseconds>(until - _clock.steadyNow()), addresses),
                 asio::detached);
}

void ReceiveController::setPinGuessers(std::int64_t addresses) {
  if (!*_serverAlive) return;
  _server.serverUtils().updateState([addresses](const std::optional<ServerState>& state) {
    if (!state || state->pinGuessers == addresses) return state;
    ServerState next = *state;
    next.pinGuessers = addresses;
    return std::optional<ServerState>(std::move(next));
  });
}

asio::awaitable<void> ReceiveController::prepareUpload(HttpRequest& request, int version,
                                                       ServerRouteContext context) {
  if (!*_serverAlive) co_return;
  if (const ReceiveSessionState* current = session()) {
    const std::string held = current->sessionId;
    dropUnwantedUploads();
    failIfIdle(held);
  }
  // A device whose session was just cut waits: the receiver is for the others first. Its refused
  // offers leave what the receiver shows alone.
  if (const SenderRefusal* refusal = refusalOf(request.ip())) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(refusal->until - _clock.steadyNow()).count();
    std::string why = fmt::format("Refused for {} s more: the last session of this device was cut ({})",
                                  seconds, refusal->reason);
    KESTROW_AWAIT(answer(request, 409, std::nullopt, std::move(why)));
    co_return;
  }
  if (!closeIfEndedAndUnshown(true)) {
    KESTROW_AWAIT(answer(request, 409, std::nullopt, "Blocked by another session"));
    co_return;
  }

  const auto settings = _settings.state();
  const auto verdict = checkReceivePin(request);
  if (verdict == PinAttemptGuard::Verdict::coolingDown) {
    KESTROW_AWAIT(answer(request, 429, std::nullopt, "Too many attempts."));
    co_return;
  }
  if (verdict == PinAttemptGuard::Verdict::refused) {
    KESTROW_AWAIT(answer(request, 401, std::nullopt, "Invalid pin."));
    co_return;
  }

  std::optional<Offer> offer;
  try {
    auto read = request.readAsPieces(_options.maxOfferBytes);
    TextPieces text = co_await std::move(read);
    offer = readOffer(std::move(text), _options.maxOfferFiles);
  } catch (const std::exception&) {
    offer.reset();
  }
  // The server may have stopped for good while the body was read.
  if (!*_serverAlive) co_return;
  if (!offer) {
    KESTROW_AWAIT(answer(request, 400, std::nullopt, "Request body malformed"));
    co_return;
  }
  if (offer->files.empty()) {
    KESTROW_AWAIT(answer(request, 400, std::nullopt, "Request must contain at least one file"));
    co_return;
  }

  const std::string destination = settings->destination && !settings->destination->empty()
                                      ? *settings->destination
                                      : _ports.defaultDestination();
  if (const auto free = freeSpaceAt(destination)) {
    std::uint64_t offered = 0;
    for (const auto& [id, file] : offer->files) {
      offered =
          std::min<std::uint64_t>(offered + static_cast<std::uint64_t>(file.file.size), maxOfferedBytes);
    }
    // Refused before anyone is asked and before a byte arrives: the files could not all be stored,
    // and a session that waits for them would hold off every other sender meanwhile.
    if (offered > *free) {
      logger().warning(fmt::format("Refused an offer of {} bytes from {}: {} bytes free in {}", offered,
                                   request.ip(), *free, destination));
      KESTROW_AWAIT(answer(request, 500, std::nullopt, "Not enough storage space for the offered files"));
      co_return;
    }
  }

  const std::string sessionId = Uuid::v4();
  logger().info("Session Id: " + sessionId);
  logger().info("Destination Directory: " + destination);

  const ServerState* server = _server.serverUtils().currentStateOrNull();
  const std::int64_t port = server && server->port > 0 ? server->port : context.port;
  ReceiveSessionState created;
  created.sessionId = sessionId;
  created.status = SessionStatus::waiting;
  created.sender = toDevice(offer->info, request.ip(), port, context.https);
  created.senderAlias = offer->info.alias;
  // A claimed fingerprint alone must not borrow a favourite's name.
  if (offer->info.fingerprint && !offer->info.fingerprint->empty() &&
      _ports.fingerprintProven(request, *offer->info.fingerprint)) {
    for (const auto& favorite : _ports.favorites()) {
      if (favorite.fingerprint == *offer->info.fingerprint) {
        created.senderAlias = favorite.alias;
        break;
      }
    }
  }
  created.files = std::move(offer->files);
  // The session holds the files from here on; an offer of thousands is not kept twice.
  offer.reset();
  // The offered files in their order, for the receive page or the quick save; let go of once used, so
  // that the session's files are not held twice when the answer replaces them.
  std::optional<OrderedMap<ReceivingFile>> offered = created.files;
  created.destinationDirectory = destination;
  created.cacheDirectory = _ports.cacheDirectory();
  auto channel = std::make_shared<ReceiveResponseChannel>();
  created.responseHandler = channel;
  const std::optional<std::string> message = created.message();
  const std::string senderAlias = created.senderAlias;

  bool blocked = false;
  _server.serverUtils().updateState([&](const std::optional<ServerState>& state) {
    if (!state || state->session) {
      blocked = true;
      return state;
    }
    ServerState next = *state;
    next.session = std::move(created);
    return std::optional<ServerState>(std::move(next));
  });
  if (blocked) {
    KESTROW_AWAIT(answer(request, 409, std::nullopt, "Blocked by another session"));
    co_return;
  }

  const auto autoFinishText = request.queryParameter("autoFinish");
  std::optional<bool> autoFinish;
  if (autoFinishText) autoFinish = *autoFinishText == "true";
  const bool quickSave = settings->quickSave && !message;

  ReceiveResponseChannel::Outcome outcome;
  // A quick save takes every file under its own name: no selection is made for it.
  if (quickSave) {
    offered.reset();
  } else {
    _flow.bringWindowForward();
    if (!message) {
      std::vector<FileDto> files;
      files.reserve(offered->size());
      for (const auto& [id, file] : *offered) files.push_back(file.file);
      _ports.setReceiveSelection(std::move(files));
    } else {
      _ports.addReceiveHistory(AddHistoryEntryAction{
          .id = Uuid::v4(),
          .fileName = *message,
          .fileType = FileType::text,
          .path = std::nullopt,
          .savedToGallery = false,
          .isMessage = true,
          .fileSize = utf16Length(*message),
          .senderAlias = senderAlias,
          .timestamp = DateTime::fromTimePoint(_clock.now(), true),
      });
    }
    offered.reset();
    _waiting = channel;
    _shownSession = sessionId;
    std::weak_ptr<ReceiveController> weak = weak_from_this();
    _flow.offerAwaitsDecision(sessionId, autoFinish, [weak, sessionId](OfferDecision decision) {
      auto self = weak.lock();
      if (!self) return false;
      const ReceiveSessionState* current = self->session();
      if (!current || current->sessionId != sessionId || current->status != SessionStatus::waiting ||
          !current->responseHandler || current->responseHandler->isClosed()) {
        return false;
      }
      if (decision) {
        self->acceptFileRequest(std::move(*decision));
      } else {
        self->declineFileRequest();
      }
      return true;
    });
    // A sender that goes while the person decides has withdrawn its offer: the page says so, and the
    // one session is free again once the person has read it.
    request.onPeerGone([weak, sessionId] {
      auto self = weak.lock();
      const ReceiveSessionState* current = self ? self->session() : nullptr;
      if (!current || current->sessionId != sessionId || current->status != SessionStatus::waiting) return;
      self->cancelBySender("its sender closed the connection before it was answered");
    });
    auto receive = channel->receive();
    outcome = co_await std::move(receive);
  }

  const ReceiveSessionState* current = session();
  const auto* selection = std::get_if<ReceiveResponseChannel::Selection>(&outcome);
  if ((!quickSave && !selection) || !current || current->sessionId != sessionId ||
      current->status != SessionStatus::waiting) {
    KESTROW_AWAIT(answer(request, 500, std::nullopt, "Server is in invalid state"));
    co_return;
  }
  if (!quickSave && !*selection) {
    logSessionEnd(sessionId, SessionStatus::declined, "declined by the receiver");
    closeSession();
    KESTROW_AWAIT(answer(request, 403, std::nullopt, "File request declined by recipient"));
    co_return;
  }
  if (!quickSave && (*selection)->empty()) {
    logSessionEnd(sessionId, SessionStatus::finished, "answered with nothing to upload");
    closeSession();
    KESTROW_AWAIT(answer(request, 204, std::nullopt));
    co_return;
  }

  // The user's names by file, or none for a quick save.
  const OrderedMap<std::string>* chosen = quickSave ? nullptr : &**selection;
  _tally = FileTally{.sessionId = sessionId};
  updateSession([&](ReceiveSessionState& s) {
    s.status = SessionStatus::sending;
    s.responseHandler.reset();
    const OrderedMap<ReceivingFile> before = s.files;
    for (const auto& [id, file] : before) {
      const std::string* name = chosen ? chosen->find(id) : &file.file.fileName;
      if (!name) {
        ReceivingFile& left = *s.files.find(id);
        left.status = FileStatus::skipped;
        left.token.reset();
        continue;
      }
      ++_tally.open;
      // The name it will have on disk: the history and the progress show that one.
      std::string saved = FileSaver::savedName(*name);
      if (saved != file.file.fileName) s.files.find(id)->desiredName = std::move(saved);
    }
  });
  outcome = ReceiveResponseChannel::Outcome{};  // the chosen names are in the session now

  watchIdle(sessionId);
  if (quickSave) {
    _quickSaveSession = sessionId;
    _flow.quickSaveStarted(sessionId, autoFinish);
  }

  // The answer's text is written file by file: no second table or JSON tree of thousands of tokens.
  const auto dump = [](const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  std::string body = version == 2 ? "{\"sessionId\":" + dump(sessionId) + ",\"files\":{" : "{";
  bool first = true;
  if (const ReceiveSessionState* accepted = session(); accepted && accepted->sessionId == sessionId) {
    for (const auto& [id, file] : accepted->files) {
      if (file.status == FileStatus::skipped || !file.token) continue;
      if (!first) body += ',';
      first = false;
      body += dump(Json(id));
      // Tokens are ours: plain letters, digits and dashes.
      body += ":\"";
      body += *file.token;
      body += '"';
    }
  }
  body += version == 2 ? "}}" : "}";
  KESTROW_AWAIT(receive_detail::answerText(request, 200, std::move(body)));
}

asio::awaitable<void> ReceiveController::cancel(HttpRequest& request, int version) {
  const ReceiveSessionState* current = session();
  const auto sessionId = request.queryParameter("sessionId");
  if (current) {
    const bool refused =
        (version == 1 && current->sender.version != "1.0") || request.ip() != current->sender.ip ||
        (version == 2 && current->status != SessionStatus::waiting && sessionId != current->sessionId) ||
        (current->status != SessionStatus::waiting && current->status != SessionStatus::sending);
    if (refused) {
      KESTROW_AWAIT(answer(request, 403, std::nullopt, "No permission"));
      co_return;
    }
    cancelBySender(current->status == SessionStatus::waiting ? "canceled by the sender before it was answered"
                                                             : "canceled by the sender");
    KESTROW_AWAIT(answer(request, 200, std::nullopt));
    co_return;
  }

  // No incoming session: the peer cancels one of this device's outgoing sessions.
  std::optional<SendSessionState> outgoing;
  const auto sessions = _ports.sendSessions();
  if (version == 2) {
    for (const auto& s : sessions) {
      if (sessionId && s.remoteSessionId == sessionId) {
        outgoing = s;
        break;
      }
    }
  } else if (sessions.size() == 1) {
    outgoing = sessions.front();
  }
  if (outgoing && outgoing->target.ip == request.ip() && outgoing->status == SessionStatus::sending) {
    _ports.cancelSendSessionByReceiver(outgoing->sessionId);
    KESTROW_AWAIT(answer(request, 200, std::nullopt));
    co_return;
  }
  KESTROW_AWAIT(answer(request, 403, std::nullopt, "No permission"));
}

void ReceiveController::quickSaveFinish(const std::string& sessionId, bool chat,
                                        OrderedMap<ReceivingFile> files) {
  try {
    // The next offer may have closed this ended session while its last answer went out; then the
    // screens belong to that offer.
    const ReceiveSessionState* current = session();
    if (!current || current->sessionId != sessionId) return;
    closeSession();
    // The session's own table, shared: listed as offered only if someone asks.
    _flow.quickSaveFinished(chat, std::make_shared<const TransferredFiles>([files = std::move(files)] {
                              std::vector<FileDto> list;
                              list.reserve(files.size());
                              for (const auto& [id, file] : files) list.push_back(file.file);
                              return list;
                            }));
  } catch (const std::exception& e) {
    LogUtil::log(std::string("quickSave error:") + e.what());
  }
}

}  // namespace kestrow
