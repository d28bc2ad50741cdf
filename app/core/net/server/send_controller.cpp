/*
 * Serves a share for browsers: the page with its scripts, images and texts, and a prepare-download
 * call through which a browser gets a session and the list of shared files. The shared files and
 * the browser sessions live in the server state as WebSendState, made by initializeWebSend and
 * changed only through updateState, with each session keyed by the browser's IP. Without
 * auto-accept, prepareDownload waits on a WebSendResponseChannel until the user answers, a
 * time-out runs out, the browser leaves, a newer request replaces it or its session disappears.
 * One sweep coroutine ends accepted sessions whose browser stays quiet.
 */
#include "core/net/server/send_controller.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/model/receive_request_response_dto.h"
#include "core/net/http/http_request.h"
#include "core/net/server/web_assets.h"
#include "core/net/server/web_send_response_channel.h"
#include "core/runtime/await.h"
#include "core/runtime/clock_timer.h"
#include "core/runtime/logger.h"
#include "core/util/uuid.h"

namespace asio = boost::asio;

namespace kestrow {

namespace {

const Logger& sendControllerLog() {
  return Logger::named("SendController");
}

constexpr const char* notInitialized = "Web send not initialized.";
constexpr const char* htmlType = "text/html; charset=utf-8";
constexpr const char* scriptType = "text/javascript; charset=utf-8";

// The keys of "/i18n.json", in the order the page expects them.
constexpr const char* pageTextKeys[] = {
    "waiting",      "enterPin",    "invalidPin",   "tooManyAttempts", "rejected",     "files",
    "fileName",     "size",        "srcollTitle1", "srcollDesc1",     "srcollTitle2", "srcollDesc2",
    "srcollTitle3", "srcollDesc3", "qrcodeText1",  "qrcodeText2",     "qrcodeText3",  "qrcodeText4",
    "tipDesc1",     "tipDesc2",    "sureBtn",      "sureFiles",       "language"};

// Headers of everything the page itself loads: nothing may be framed, sniffed into another type,
// cached beyond the share, or leak the address (and a PIN in it) to another site.
HeaderList pageHeaders(std::optional<std::string> policy = std::nullopt) {
  // Every page response carries these three; only HTML documents also get a
  // Content-Security-Policy, which servePage derives from the document's own bytes.
  HeaderList headers{{"X-Content-Type-Options", "nosniff"},
                     {"Referrer-Policy", "no-referrer"},
                     {"Cache-Control", "no-store"}};
  if (policy) headers.emplace_back("Content-Security-Policy", std::move(*policy));
  return headers;
}

// A peer that went away meanwhile only costs a log line.
asio::awaitable<void> answerJson(HttpRequest& request, int status, std::optional<Json> body,
                                 std::optional<std::string> message = std::nullopt) {
  try {
    // The awaitable is made inside the try, so a failure in either making or awaiting it lands in
    // the catch.
    auto respond = request.respondJson(status, std::move(body), std::move(message));
    co_await std::move(respond);
  } catch (const std::exception& e) {
    sendControllerLog().fine(std::string("Could not answer: ") + e.what());
  }
}

// Sends a message with no body, with failures handled as in answerJson.
asio::awaitable<void> answerMessage(HttpRequest& request, int status, std::string message) {
  KESTROW_AWAIT(answerJson(request, status, std::nullopt, std::move(message)));
}

// Null when the server has no state or the state holds no share; every route starts from this
// check.
const WebSendState* currentShare(ServerService& server) {
  const ServerState* state = server.serverUtils().currentStateOrNull();
  return state && state->webSendState ? &*state->webSendState : nullptr;
}

// An empty PIN counts as no PIN, so the share asks for none.
bool hasPin(const WebSendState& share) {
  return share.pin && !share.pin->empty();
}

// Works byte by byte and keeps only A–Z, a–z, 0–9 and -_.!~*'(), the set encodeURIComponent leaves
// alone. Each other byte becomes %XX in upper-case hex. For example, a space (0x20) becomes %20,
// and 'é', which is C3 A9 in UTF-8, becomes %C3%A9.
std::string percentEncodeComponent(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    const bool unreserved =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // c is unsigned, so both c >> 4 and c & 0x0F stay within 0–15 and index the table even for
      // bytes above 0x7F.
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace

// The subscription calls onServerState when the server state changes, so requests still waiting
// learn when their session or share goes away.
SendController::SendController(ServerService& server, Notifier<SettingsState>& settings,
                               SendControllerPorts ports, FileIoPool& pool, const Clock& clock,
                               SendControllerOptions options)
    : _server(server),
      _settings(settings),
      _ports(std::move(ports)),
      _pool(pool),
      _clock(clock),
      _options(options),
      _pins(clock, options.pinLimits) {
  _serverSubscription = _server.subscribe([this](const auto&) { onServerState(); });
}

// Each request still waiting hears closed. A channel that already took an outcome keeps its first
// one.
SendController::~SendController() {
  for (auto& channel : _waiting) channel->send(WebSendResponseChannel::Outcome::closed);
}

// installRoutes serves each of these under its own path and looks the asset up without the leading
// "/img/".
const std::vector<std::string>& SendController::imagePaths() {
  static const std::vector<std::string> paths = {
      "/img/logo.png",    "/img/1.png",       "/img/2.png",     "/img/3.png",     "/img/btn1.png",
      "/img/btn2.png",    "/img/btn3.png",    "/img/btn4.png",  "/img/file.png",  "/img/load.png",
      "/img/loadBtn.png", "/img/loading.gif", "/img/btn11.png", "/img/btn21.png", "/img/btn31.png",
      "/img/btn41.png",   "/img/got.png",     "/img/load1.png", "/img/logo2.png"};
  return paths;
}

// Control bytes (below 0x20, and 0x7F) are dropped, '/' becomes '-', and the rest is
// percent-encoded inside the quotes, so a quote (%22) or a backslash (%5C) cannot end the value.
// For example, "a/b\n c.txt" gives filename="a-b%20c.txt".
std::string SendController::contentDisposition(const std::string& fileName) {
  std::string cleaned;
  cleaned.reserve(fileName.size());
  for (const char c : fileName) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) continue;
    cleaned += c == '/' ? '-' : c;
  }
  return "attachment; filename=\"" + percentEncodeComponent(cleaned) + "\"";
}

// The installer holds a shared_ptr to the controller, so the controller stays alive for as long as
// the installer is kept.
RouteInstaller SendController::installer(std::shared_ptr<SendController> controller) {
  return [controller](SimpleServerRouteBuilder& routes, const ServerRouteContext& context) {
    controller->installRoutes(routes, context);
  };
}

void SendController::installRoutes(SimpleServerRouteBuilder& routes, const ServerRouteContext& context) {
  // shared_from_this requires that a shared_ptr already owns the controller. Each handler then
  // keeps its own owning pointer.
  auto self = shared_from_this();
  routes.get("/", [self](HttpRequest& r) { return self->servePage(r, "index.html", htmlType); });
  // script points to a string literal, so capturing the pointer in the handler stays valid.
  for (const char* script : {"main.js", "swiper.js", "qrcode.js"}) {
    routes.get(std::string("/") + script,
               [self, script](HttpRequest& r) { return self->servePage(r, script, scriptType); });
  }
  for (const auto& path : imagePaths()) {
    // substr(5) strips "/img/": "/img/logo.png" is looked up as "logo.png".
    routes.get(path, [self, asset = path.substr(5)](HttpRequest& r) { return self->serveImage(r, asset); });
  }
  routes.get("/i18n.json", [self](HttpRequest& r) { return self->serveTexts(r); });
  // The route context is copied into the handler and passed by value to each prepareDownload call.
  routes.post("/api/Zephrin/v2/prepare-download",
              [self, context](HttpRequest& r) { return self->prepareDownload(r, context); });
  routes.get("/api/Zephrin/v2/download", [self](HttpRequest& r) { return self->download(r); });
}

// Builds a fresh share and puts it in place of any earlier one. The earlier sessions are dropped
// with it, and onServerState then closes their waiting requests. Nothing happens when the server
// has no state.
void SendController::initializeWebSend(const std::vector<CrossFile>& items) {
  // A preview is attached only when exactly one item is shared, it is text, and its bytes are held
  // in memory.
  const bool textPreview =
      items.size() == 1 && items.front().fileType == FileType::text && items.front().bytes.has_value();
  WebSendState share;
  for (const auto& item : items) {
    FileDto dto;
    // Ids are new on each call, so sharing the same items again yields different ids.
    dto.id = Uuid::v4();
    dto.fileName = item.name;
    dto.size = item.size;
    dto.fileType = item.fileType;
    if (textPreview) {
      const auto& bytes = item.bytes->vector();
      dto.preview = std::string(bytes.begin(), bytes.end());
    }
    // Metadata is attached when at least one of the two times is known.
    if (item.lastModified || item.lastAccessed)
      dto.metadata = FileMetadata{item.lastModified, item.lastAccessed};
    const std::string id = dto.id;
    share.files.insertOrAssign(id, WebSendFile{std::move(dto), item.asset, item.path, item.bytes});
  }
  // The setting is read once, here; a later change applies only to the next share.
  share.autoAccept = _settings.state()->shareViaLinkAutoAccept;
  _server.serverUtils().updateState([&share](const std::optional<ServerState>& state) {
    if (!state) return state;
    ServerState next = *state;
    next.webSendState = std::move(share);
    return std::optional<ServerState>(std::move(next));
  });
}

void SendController::acceptRequest(const std::string& sessionId) {
  answer(sessionId, true);
}

void SendController::declineRequest(const std::string& sessionId) {
  answer(sessionId, false);
}

// Reaches only a session that still waits, i.e. one with a responseHandler. An unknown id, an
// already accepted session or a missing share is ignored. The outcome only travels through the
// channel; prepareDownload makes the state change.
void SendController::answer(const std::string& sessionId, bool accepted) {
  const WebSendState* share = currentShare(_server);
  if (!share) return;
  const WebSendSession* session = share->sessions.find(sessionId);
  if (!session || !session->responseHandler) return;
  session->responseHandler->send(accepted ? WebSendResponseChannel::Outcome::accepted
                                          : WebSendResponseChannel::Outcome::declined);
}

// A waiting channel stays listed only while some session of the share still holds it. Closed
// channels drop out, and orphaned ones hear closed, so their request answers 403.
void SendController::onServerState() {
  if (_waiting.empty()) return;
  const WebSendState* share = currentShare(_server);
  std::erase_if(_waiting, [share](const std::shared_ptr<WebSendResponseChannel>& channel) {
    if (channel->isClosed()) return true;
    if (share) {
      for (const auto& session : share->sessions) {
        // The comparison is by pointer: the session must hold this very channel.
        if (session.second.responseHandler == channel) return false;
      }
    }
    // The request lost its session: the share or the server went away.
    channel->send(WebSendResponseChannel::Outcome::closed);
    return true;
  });
}

// The last-seen time is always refreshed, but at most one sweep runs. The sweep clears _sweeping
// when it has nothing left to watch.
void SendController::sessionSeen(const std::string& sessionId, const asio::any_io_executor& executor) {
  _lastSeen[sessionId] = _clock.steadyNow();
  if (_sweeping) return;
  _sweeping = true;
  asio::co_spawn(
      executor,
      [weak = weak_from_this(), &clock = _clock]() -> asio::awaitable<void> {
        for (;;) {
          std::chrono::milliseconds nap{};
          {
            // Held only between the naps: a controller that goes away meanwhile ends the sweep.
            auto self = weak.lock();
            if (!self) co_return;
            // nullopt means no session is watched any more, so the loop ends.
            const auto next = self->sweepQuietSessions();
            if (!next) co_return;
            nap = *next;
          }
          auto sleep = sleepFor(clock, nap);
          co_await std::move(sleep);
        }
      },
      asio::detached);
}

// Ends the sessions whose browser has not been seen within sessionIdleTimeout and returns how long
// to sleep until the next one could expire. For example, with a 60 s time-out and one session last
// seen 45 s ago, nothing ends and the result is 15000 ms.
std::optional<std::chrono::milliseconds> SendController::sweepQuietSessions() {
  const auto now = _clock.steadyNow();
  const WebSendState* share = currentShare(_server);
  std::vector<std::string> quiet;
  auto due = now + _options.sessionIdleTimeout;
  for (auto it = _lastSeen.begin(); it != _lastSeen.end();) {
    const WebSendSession* session = share ? share->sessions.find(it->first) : nullptr;
    // A session still waiting for an answer is governed by the waiting time-out in
    // prepareDownload, not by this sweep.
    if (!session || session->responseHandler) {
      it = _lastSeen.erase(it);  // declined, replaced, or the share went away
      continue;
    }
    // When downloadsFrom reports the session's address, the session counts as seen now.
    if (downloadsFrom(session->ip)) it->second = now;
    if (it->second + _options.sessionIdleTimeout <= now) {
      quiet.push_back(it->first);
      it = _lastSeen.erase(it);
      continue;
    }
    due = std::min(due, it->second + _options.sessionIdleTimeout);
    ++it;
  }
  // Each session is looked up again in the current state. One that started waiting again
  // meanwhile, through a new request from the same address, is kept.
  if (!quiet.empty()) {
    sendControllerLog().info("Web share: " + std::to_string(quiet.size()) +
                             " session(s) ended, their browsers quiet for " +
                             std::to_string(_options.sessionIdleTimeout.count() / 1000) + " s");
    _server.serverUtils().updateState([&](const std::optional<ServerState>& state) {
      if (!state || !state->webSendState) return state;
      ServerState next = *state;
      for (const auto& id : quiet) {
        const WebSendSession* session = next.webSendState->sessions.find(id);
        if (session && !session->responseHandler) next.webSendState->sessions.erase(id);
      }
      return std::optional<ServerState>(std::move(next));
    });
  }
  // The flag is cleared before the sweep returns, so the next sessionSeen starts a new sweep.
  if (_lastSeen.empty()) {
    _sweeping = false;
    return std::nullopt;
  }
  // Rounding up keeps the sweep from waking just before the earliest due time and finding nothing
  // to end.
  return std::chrono::ceil<std::chrono::milliseconds>(due - now);
}

// Without a share, any page request is answered with error-403.html as HTML and status 403,
// whatever asset was asked for.
asio::awaitable<void> SendController::servePage(HttpRequest& request, std::string asset,
                                                std::string contentType) {
  const bool on = currentShare(_server) != nullptr;
  const std::string name = on ? asset : "error-403.html";
  const auto bytes = WebAssets::find(name);
  // A missing asset throws instead of answering.
  if (!bytes) throw std::runtime_error("Missing web asset " + name);
  const bool html = name.ends_with(".html");
  auto headers = pageHeaders(html ? std::optional(WebAssets::securityPolicy(*bytes)) : std::nullopt);
  KESTROW_AWAIT(
      request.respond(on ? 200 : 403, on ? contentType : htmlType, std::string(*bytes), std::move(headers)));
}

// Without a share the answer is 403 with an empty body. Images get the common headers but no
// policy.
asio::awaitable<void> SendController::serveImage(HttpRequest& request, std::string asset) {
  if (!currentShare(_server)) {
    KESTROW_AWAIT(request.respond(403, htmlType, std::string(), pageHeaders()));
    co_return;
  }
  const auto bytes = WebAssets::find(asset);
  if (!bytes) throw std::runtime_error("Missing web asset " + asset);
  KESTROW_AWAIT(request.respond(200, "image/png; charset=utf-8", std::string(*bytes), pageHeaders()));
}

// Every key in pageTextKeys appears in the answer. Each is looked up as "web." plus the key (for
// example "web.waiting"), or left empty when no translations are available.
asio::awaitable<void> SendController::serveTexts(HttpRequest& request) {
  if (!currentShare(_server)) {
    KESTROW_AWAIT(answerMessage(request, 403, notInitialized));
    co_return;
  }
  const auto texts = _ports.translations ? _ports.translations() : nullptr;
  Json body = Json::object();
  for (const char* key : pageTextKeys) {
    body[key] = texts ? std::string(texts->text(std::string("web.") + key)) : std::string();
  }
  KESTROW_AWAIT(answerJson(request, 200, std::move(body)));
}

// Combines this device's info with the session id and every file of the given share. A missing
// port leaves device info or id empty.
Json SendController::sessionAnswer(const ServerRouteContext& context, const std::string& sessionId,
                                   const WebSendState& share) const {
  const DeviceInfoResult device = _ports.deviceInfo ? _ports.deviceInfo() : DeviceInfoResult{};
  ReceiveRequestResponseDto dto;
  dto.info = InfoDto{
      .alias = context.alias,
      .version = "2.1",
      .deviceModel = device.deviceModel,
      .deviceType = device.deviceType,
      .fingerprint = context.fingerprint,
      .download = true,
      .id = _ports.deviceUuid ? _ports.deviceUuid() : std::string(),
  };
  dto.sessionId = sessionId;
  for (const auto& [id, file] : share.files) dto.files.insertOrAssign(id, file.file);
  return toJson(dto);
}

// A returning browser with an accepted session is answered at once. Otherwise the PIN is checked,
// the number of waiting requests is capped, a session keyed by the IP replaces any earlier one,
// and without auto-accept the request waits. It succeeds only if its session still holds this
// request's channel at the end.
asio::awaitable<void> SendController::prepareDownload(HttpRequest& request, ServerRouteContext context) {
  const WebSendState* current = currentShare(_server);
  if (!current) {
    KESTROW_AWAIT(answerMessage(request, 403, notInitialized));
    co_return;
  }
  // The files answered are those of the share as it was when the request came.
  const WebSendState share = *current;
  const std::string ip = request.ip();
  // The sweep and the time-out below are spawned on this executor.
  const auto executor = co_await asio::this_coro::executor;

  if (const auto returning = request.queryParameter("sessionId")) {
    const WebSendSession* session = share.sessions.find(*returning);
    // Only an accepted session (no responseHandler) from the same address is resumed. A waiting
    // session or one from another address falls through to a fresh request.
    if (session && !session->responseHandler && session->ip == ip) {
      sessionSeen(session->sessionId, executor);
      KESTROW_AWAIT(answerJson(request, 200, sessionAnswer(context, session->sessionId, share)));
      co_return;
    }
    // The open page keeping its session: one that has ended is not asked for anew by this request.
    if (request.queryParameter("keep")) {
      KESTROW_AWAIT(answerMessage(request, 410, "Session ended."));
      co_return;
    }
  }

  if (hasPin(share)) {
    // Stays refused if the state or the share is gone inside the update, so such a request is
    // refused.
    auto verdict = PinAttemptGuard::Verdict::refused;
    // The check runs inside the update, so it reads and records the PIN attempts of the state as
    // it is at that moment.
    _server.serverUtils().updateState([&](const std::optional<ServerState>& state) {
      if (!state || !state->webSendState) return state;
      ServerState next = *state;
      // A browser already let in is the person's own: strangers guessing cannot lock it out.
      const auto& sessions = next.webSendState->sessions;
      const bool known = std::any_of(sessions.begin(), sessions.end(), [&](const auto& entry) {
        return entry.second.ip == ip && !entry.second.responseHandler;
      });
      verdict =
          _pins.check(*share.pin, request.queryParameter("pin"), ip, next.webSendState->pinAttempts, known);
      return std::optional<ServerState>(std::move(next));
    });
    if (verdict == PinAttemptGuard::Verdict::coolingDown) {
      KESTROW_AWAIT(answerMessage(request, 429, "Too many attempts."));
      co_return;
    }
    if (verdict == PinAttemptGuard::Verdict::refused) {
      KESTROW_AWAIT(answerMessage(request, 401, "Invalid pin."));
      co_return;
    }
  }

  if (!share.autoAccept) {
    // Only channels still open count toward the cap.
    const auto waiting = std::count_if(_waiting.begin(), _waiting.end(),
                                       [](const auto& channel) { return !channel->isClosed(); });
    const WebSendSession* own = share.sessions.find(ip);
    // A browser whose own earlier request still waits may ask again at the cap, because the new
    // request only replaces the old one. For example, with a cap of 3 and three waiting, one of
    // them from this IP, the request goes through and the count stays at 3.
    if (static_cast<std::size_t>(waiting) >= _options.maxWaitingRequests && !(own && own->responseHandler)) {
      KESTROW_AWAIT(answerMessage(request, 503, "Too many requests waiting."));
      co_return;
    }
  }

  auto channel = std::make_shared<WebSendResponseChannel>();
  std::shared_ptr<WebSendResponseChannel> replaced;
  const std::string deviceInfo = request.deviceInfo();
  // The session id is the browser's IP, so a browser has at most one session, and insertOrAssign
  // replaces its earlier session, even an accepted one.
  _server.serverUtils().updateState([&](const std::optional<ServerState>& state) {
    if (!state || !state->webSendState) return state;
    ServerState next = *state;
    if (const WebSendSession* earlier = next.webSendState->sessions.find(ip))
      replaced = earlier->responseHandler;
    next.webSendState->sessions.insertOrAssign(ip, WebSendSession{ip, channel, ip, deviceInfo});
    return std::optional<ServerState>(std::move(next));
  });
  // The earlier request of this address waits no longer: the user's answer is for the newer one.
  if (replaced) replaced->send(WebSendResponseChannel::Outcome::replaced);
  // The update leaves the state as it was when the state or the share is gone, so no session was
  // stored.
  if (!currentShare(_server)) {
    KESTROW_AWAIT(answerMessage(request, 403, notInitialized));
    co_return;
  }

  if (!share.autoAccept) {
    _waiting.push_back(channel);
    // Unanswered for the time-out (counted from now, on the controller's clock), the request is
    // refused as a decline is, and leaves the screen. An answer that came first makes the late decline
    // a no-op: the channel takes one outcome.
    asio::co_spawn(
        executor,
        [&clock = _clock, until = _clock.steadyNow() + _options.waitingTimeout,
         weak = std::weak_ptr<WebSendResponseChannel>(channel)]() -> asio::awaitable<void> {
          // The time left is measured against a deadline fixed when the request began to wait, and
          // rounded up to whole milliseconds.
          const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - clock.steadyNow());
          auto expiry = sleepFor(clock, left);
          co_await std::move(expiry);
          // The weak_ptr keeps the timer from holding the channel alive; a channel already
          // released is skipped.
          if (auto waiting = weak.lock()) waiting->send(WebSendResponseChannel::Outcome::declined);
        },
        asio::detached);
    // A browser that gives up (its page closed) leaves the person's list and frees its place at once.
    request.onPeerGone([weak = std::weak_ptr<WebSendResponseChannel>(channel)] {
      if (auto waiting = weak.lock()) waiting->send(WebSendResponseChannel::Outcome::gone);
    });
    auto receive = channel->receive();
    const auto outcome = co_await std::move(receive);
    // A browser that went away is aborted; the 403 below then finds no peer, and answerJson only
    // logs that failure.
    if (outcome == WebSendResponseChannel::Outcome::gone) request.abort();
    if (outcome != WebSendResponseChannel::Outcome::accepted) {
      // Declined or gone ends the session, but only while the session still holds this channel.
      // Replaced and closed leave the state untouched.
      if (outcome == WebSendResponseChannel::Outcome::declined ||
          outcome == WebSendResponseChannel::Outcome::gone) {
        _server.serverUtils().updateState([&](const std::optional<ServerState>& state) {
          if (!state || !state->webSendState) return state;
          const WebSendSession* session = state->webSendState->sessions.find(ip);
          if (!session || session->responseHandler != channel) return state;
          ServerState next = *state;
          next.webSendState->sessions.erase(ip);
          return std::optional<ServerState>(std::move(next));
        });
      }
      KESTROW_AWAIT(answerMessage(request, 403, "File transfer rejected."));
      co_return;
    }
  }

  // With auto-accept nothing waited, but the same check still applies: a newer request from this
  // address replaces the session.
  bool accepted = false;
  _server.serverUtils().updateState([&](const std::optional<ServerState>& state) {
    if (!state || !state->webSendState) return state;
    const WebSendSession* session = state->webSendState->sessions.find(ip);
    if (!session || session->responseHandler != channel) return state;
    accepted = true;
    ServerState next = *state;
    // Clearing responseHandler marks the session accepted. Returning browsers, the waiting cap and
    // the sweep all read it that way.
    next.webSendState->sessions.find(ip)->responseHandler.reset();
    return std::optional<ServerState>(std::move(next));
  });
  if (!accepted) {
    // Replaced or gone between the answer and now.
    KESTROW_AWAIT(answerMessage(request, 403, "File transfer rejected."));
    co_return;
  }
  // The sweep watches the session only from acceptance on. The files answered are those of the
  // share copied when the request came in.
  sessionSeen(ip, executor);
  KESTROW_AWAIT(answerJson(request, 200, sessionAnswer(context, ip, share)));
}

}  // namespace kestrow
