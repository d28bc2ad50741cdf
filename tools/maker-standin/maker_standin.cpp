/*
 * Runs an HTTP or HTTPS server on its own thread for tests and tools. Each request is recorded and
 * answered from a per-path queue of scripted replies, then from a per-path default, then from the
 * built-in answers in defaultReply. Each connection carries one request and is closed after the
 * reply. Replies can be delayed, held until a Gate is released, or dropped without an answer. The
 * test thread and the server thread share the scripts, defaults and record under one mutex, and
 * the arrived condition wakes waitForRequests. The destructor closes the acceptor and stops the
 * loop from the loop's own thread, then joins it.
 */
#include "maker_standin.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <deque>
#include <future>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "core/maker/maker_routes.h"

namespace kestrow::standin {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Awaits yield their error code in a tuple instead of throwing, so each failure is checked by hand
// and simply ends the coroutine.
constexpr auto asTuple = asio::as_tuple(asio::use_awaitable);
// A body over 16 MiB fails the read, and the connection ends unrecorded and unanswered.
constexpr std::size_t maxBodyBytes = 16 * 1024 * 1024;

// The user object the login routes return; its userCode and accessToken are the same constants
// carriesStandinToken checks.
Json standinUser() {
  Json user = Json::object();
  user["userName"] = "Stand-in";
  user["userHeader"] = "";
  user["mobile"] = "13800000000";
  user["nickName"] = "Stand-in";
  user["userCode"] = MakerStandin::userCode;
  user["sex"] = 0;
  user["accessToken"] = MakerStandin::accessToken;
  user["userDesc"] = "";
  user["unionId"] = "";
  user["userCommit"] = "";
  user["isNew"] = 0;
  user["loginDeviceCount"] = 1;
  return user;
}

// The session check of the scenario accepts the stand-in's token in the bearer header or the body.
bool carriesStandinToken(const RecordedRequest& request) {
  // The header must match exactly, scheme and single space included.
  if (request.header("Authorization") == std::string("Bearer ") + MakerStandin::accessToken) return true;
  const auto body = request.json();
  // A body that is not a JSON object, or has no accessToken, does not match.
  return body.is_object() && body.value("accessToken", std::string()) == MakerStandin::accessToken;
}

}  // namespace

// The flag is set and the waiters are taken under the lock, then woken outside it. serve checks
// the flag and registers under the same mutex, so a waiter is either woken here or sees the gate
// already open.
void Gate::release() {
  std::vector<std::function<void()>> waiters;
  {
    std::lock_guard lock(_mutex);
    _released = true;
    waiters.swap(_waiters);
  }
  for (auto& wake : waiters) wake();
}

bool Gate::released() const {
  std::lock_guard lock(_mutex);
  return _released;
}

// Wraps data in the statusCode/isSucceed/data/message shape. These fields live in the body and do
// not change the reply's HTTP status.
Reply Reply::envelope(Json data, int statusCode, bool isSucceed, std::string message) {
  Json body = Json::object();
  body["statusCode"] = statusCode;
  body["isSucceed"] = isSucceed;
  body["data"] = std::move(data);
  body["message"] = std::move(message);
  Reply reply;
  reply.body = body.dump();
  return reply;
}

// serve returns before writing, so the client sees the connection close with no response.
Reply Reply::dropped() {
  Reply reply;
  reply.drop = true;
  return reply;
}

// Gives null when the body does not parse, which callers read as "not JSON".
Json RecordedRequest::json() const {
  try {
    return readBoundedJson(body);
  } catch (const std::exception&) {
    return Json();
  }
}

// State behind MakerStandin. tls is set only when the options carry a certificate. The mutex
// guards scripts, defaults and recorded.
struct MakerStandin::Impl {
  Options options;
  asio::io_context context;
  std::optional<asio::ssl::context> tls;
  std::optional<tcp::acceptor> acceptor;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  mutable std::condition_variable arrived;
  // Scripted replies are used up front first; a default is reused on every request to its path.
  std::map<std::string, std::deque<Reply>> scripts;
  std::map<std::string, Reply> defaults;
  std::vector<RecordedRequest> recorded;

  // Records the request and notifies before choosing, so waiters see it even while its reply is
  // delayed. With two replies scripted for a path, the third request gets the default or the
  // built-in answer. A default set for basicUserInfo also skips the token check.
  Reply take(const RecordedRequest& request, const MakerStandin& owner) {
    std::lock_guard lock(mutex);
    recorded.push_back(request);
    arrived.notify_all();
    if (auto it = scripts.find(request.path); it != scripts.end() && !it->second.empty()) {
      Reply reply = std::move(it->second.front());
      it->second.pop_front();
      return reply;
    }
    if (auto it = defaults.find(request.path); it != defaults.end()) return it->second;
    if (request.path == makerRoutes::basicUserInfo && !carriesStandinToken(request)) {
      return Reply::envelope(nullptr, 401, false, "登录已失效");
    }
    return owner.defaultReply(request.path);
  }

  // Reads one request, and a read error ends it unrecorded. The path is the target up to the first
  // '?' or '#', so "/a?b=1" is recorded under "/a". The delay comes first, then the gate, then the
  // drop or the write.
  template <class Stream>
  asio::awaitable<void> serve(Stream& stream, const MakerStandin& owner) {
    beast::flat_buffer buffer;
    http::request_parser<http::string_body> parser;
    parser.body_limit(maxBodyBytes);
    auto [readError, readBytes] = co_await http::async_read(stream, buffer, parser, asTuple);
    (void)readBytes;
    if (readError) co_return;
    auto message = parser.release();
    RecordedRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.path = request.target.substr(0, request.target.find_first_of("?#"));
    for (const auto& field : message) {
      request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    request.body = std::move(message.body());
    Reply reply = take(request, owner);

    auto executor = co_await asio::this_coro::executor;
    if (reply.delay.count() > 0) {
      asio::steady_timer timer(executor, reply.delay);
      co_await timer.async_wait(asTuple);
    }
    // The timer set to the largest time point waits until it is cancelled. The waiter posts the
    // cancel to the executor and holds only a weak pointer, so a timer that is already gone is
    // left alone.
    if (reply.gate) {
      auto timer = std::make_shared<asio::steady_timer>(executor, asio::steady_timer::time_point::max());
      bool open;
      {
        std::lock_guard lock(reply.gate->_mutex);
        open = reply.gate->_released;
        if (!open) {
          reply.gate->_waiters.push_back([weak = std::weak_ptr(timer), executor] {
            asio::post(executor, [weak] {
              if (auto t = weak.lock()) t->cancel();
            });
          });
        }
      }
      // The cancel ends the wait with operation_aborted, which the tuple swallows, and the reply
      // then goes on.
      if (!open) co_await timer->async_wait(asTuple);
    }
    if (reply.drop) co_return;

    // The status is cast straight from the integer, and 11 means HTTP/1.1. Keep-alive is off, so
    // each connection carries one exchange. prepare_payload sets Content-Length from the body.
    http::response<http::string_body> response{static_cast<http::status>(reply.status), 11};
    response.set(http::field::server, "maker-standin");
    response.set(http::field::content_type, reply.contentType);
    response.keep_alive(false);
    response.body() = std::move(reply.body);
    response.prepare_payload();
    co_await http::async_write(stream, response, asTuple);
  }

  // A failed TLS handshake ends the connection before anything is read or recorded. Shutdown
  // errors on either stream are ignored.
  asio::awaitable<void> session(tcp::socket socket, const MakerStandin& owner) {
    if (tls) {
      asio::ssl::stream<tcp::socket> stream(std::move(socket), *tls);
      auto [ec] = co_await stream.async_handshake(asio::ssl::stream_base::server, asTuple);
      if (ec) co_return;
      co_await serve(stream, owner);
      co_await stream.async_shutdown(asTuple);
    } else {
      beast::tcp_stream stream(std::move(socket));
      co_await serve(stream, owner);
      boost::system::error_code ignored;
      stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    }
  }

  // Stops when the acceptor is closed or the accept is aborted, as the destructor causes; any
  // other accept error is skipped. Each connection gets its own coroutine on the same context, so
  // all of them run on the one server thread.
  asio::awaitable<void> accept(const MakerStandin& owner) {
    for (;;) {
      auto [ec, socket] = co_await acceptor->async_accept(asTuple);
      if (ec) {
        if (ec == asio::error::operation_aborted || !acceptor->is_open()) co_return;
        continue;
      }
      asio::co_spawn(context, session(std::move(socket), owner), asio::detached);
    }
  }
};

MakerStandin::MakerStandin() : MakerStandin(Options{}) {}

// Port 0 lets the system choose, and the real port is read back from the acceptor. A bad address,
// a failed bind or bad PEM throws from here. The accept coroutine is spawned before the thread
// starts running the context.
MakerStandin::MakerStandin(Options options) : _impl(std::make_unique<Impl>()) {
  _impl->options = std::move(options);
  if (_impl->options.tls) {
    _impl->tls.emplace(asio::ssl::context::tls_server);
    _impl->tls->use_certificate_chain(asio::buffer(_impl->options.tls->certificatePem));
    _impl->tls->use_private_key(asio::buffer(_impl->options.tls->privateKeyPem), asio::ssl::context::pem);
  }
  const tcp::endpoint endpoint(asio::ip::make_address(_impl->options.address),
                               static_cast<unsigned short>(_impl->options.port));
  _impl->acceptor.emplace(_impl->context, endpoint);
  _impl->port = _impl->acceptor->local_endpoint().port();
  asio::co_spawn(_impl->context, _impl->accept(*this), asio::detached);
  // The raw pointer stays valid because the destructor joins the thread before _impl is freed.
  _impl->thread = std::thread([impl = _impl.get()] { impl->context.run(); });
}

// Closing and stopping run on the loop's thread through post. Sessions still waiting on a delay or
// a gate are abandoned when the loop stops.
MakerStandin::~MakerStandin() {
  asio::post(_impl->context, [impl = _impl.get()] {
    boost::system::error_code ignored;
    impl->acceptor->close(ignored);
    impl->context.stop();
  });
  _impl->thread.join();
}

int MakerStandin::port() const {
  return _impl->port;
}

std::string MakerStandin::baseUrl() const {
  const auto& host = _impl->options.address;
  const bool v6 = host.find(':') != std::string::npos;
  return fmt::format("{}://{}{}{}:{}", _impl->tls ? "https" : "http", v6 ? "[" : "", host, v6 ? "]" : "",
                     _impl->port);
}

// Appends to any replies already queued for the path.
void MakerStandin::script(const std::string& path, std::vector<Reply> replies) {
  std::lock_guard lock(_impl->mutex);
  auto& queue = _impl->scripts[path];
  for (auto& reply : replies) queue.push_back(std::move(reply));
}

// Replaces any earlier default for the path.
void MakerStandin::setDefault(const std::string& path, Reply reply) {
  std::lock_guard lock(_impl->mutex);
  _impl->defaults[path] = std::move(reply);
}

// Expects {"/path": [answer, …]}, where each answer has optional status (200), body (a string kept
// as is, anything else dumped as JSON), delayMs (0) and drop (false). A shape error throws, but
// paths read earlier stay queued.
void MakerStandin::loadScript(const Json& script) {
  if (!script.is_object()) throw std::invalid_argument("A script is a JSON object of paths");
  for (const auto& [path, list] : script.items()) {
    if (!list.is_array()) throw std::invalid_argument(fmt::format("\"{}\": a list of answers", path));
    std::vector<Reply> replies;
    for (const auto& item : list) {
      if (!item.is_object()) throw std::invalid_argument(fmt::format("\"{}\": an answer is an object", path));
      Reply reply;
      reply.status = item.value("status", 200);
      if (const auto body = item.find("body"); body != item.end()) {
        reply.body = body->is_string() ? body->get<std::string>() : body->dump();
      }
      reply.delay = std::chrono::milliseconds(item.value("delayMs", 0));
      reply.drop = item.value("drop", false);
      replies.push_back(std::move(reply));
    }
    this->script(path, std::move(replies));
  }
}

// An empty path returns a copy of every recorded request.
std::vector<RecordedRequest> MakerStandin::requests(const std::string& path) const {
  std::lock_guard lock(_impl->mutex);
  if (path.empty()) return _impl->recorded;
  std::vector<RecordedRequest> out;
  for (const auto& request : _impl->recorded)
    if (request.path == path) out.push_back(request);
  return out;
}

std::size_t MakerStandin::count(const std::string& path) const {
  return requests(path).size();
}

// Counts every matching request recorded so far, including those before the call, until
// clearRequests. Returns false when the limit passes first.
bool MakerStandin::waitForRequests(const std::string& path, std::size_t n,
                                   std::chrono::milliseconds limit) const {
  std::unique_lock lock(_impl->mutex);
  return _impl->arrived.wait_for(lock, limit, [&] {
    std::size_t seen = 0;
    for (const auto& request : _impl->recorded)
      if (path.empty() || request.path == path) ++seen;
    return seen >= n;
  });
}

// Only the record is cleared; scripts and defaults stay.
void MakerStandin::clearRequests() {
  std::lock_guard lock(_impl->mutex);
  _impl->recorded.clear();
}

// Built-in answers per route. Links are built from baseUrl so they point back at this server.
// basicUserInfo drops userName and adds isLogin. Any other path gets a 404 with a small JSON body.
Reply MakerStandin::defaultReply(const std::string& path) const {
  namespace r = makerRoutes;
  if (path == r::startConfig) {
    Json notice = Json::object();
    notice["ver"] = 990;
    notice["messageType"] = 2;
    notice["downloadUrl"] = baseUrl() + "/download";
    notice["title"] = "Kestrow 9.9 is ready.\\|Faster transfers and a clearer history.";
    Json config = Json::object();
    config["messageInfos"] = Json::array({notice});
    config["bhinfo"] = Json::array();
    config["serviceTip"] = nullptr;
    config["startServiceInfo"] = {
        {"privateUrl", baseUrl() + "/privacy"},      {"protocolVer", 1},
        {"shareMessage", "Send files with Kestrow"}, {"agreementUrl", baseUrl() + "/agreement"},
        {"personalInformationUrl", nullptr},         {"sdkShareUrl", nullptr}};
    config["banner"] = Json::array();
    config["shareurl"] = baseUrl() + "/share";
    return Reply::envelope(std::move(config));
  }
  if (path == r::functionHide) {
    return Reply::envelope(Json{{"functionHideItems", Json::array({Json{{"functionId", 1001}}})}});
  }
  if (path == r::wxLogin || path == r::appleLogin || path == r::smsLogin || path == r::flashLogin) {
    return Reply::envelope(standinUser());
  }
  if (path == r::basicUserInfo) {
    // Accepted only for the stand-in's own token, whichever way it is sent.
    Json basic = standinUser();
    basic.erase("userName");
    basic["isLogin"] = 1;
    return Reply::envelope(std::move(basic));
  }
  if (path == r::getSmsCode) return Reply::envelope(Json::object());
  if (path == r::wxConfig) {
    return Reply::envelope(Json{{"appId", "wxstandin"},
                                {"appSecret", "standin-app-secret"},
                                {"accessToken", ""},
                                {"platform", "MacOS"},
                                {"productId", 2000}});
  }
  if (path == r::wxConfigPc) return Reply::envelope(Json{{"qrUrl", baseUrl() + "/standin/login.html"}});
  if (path == r::actionHandle || path == r::traceHandle || path == r::unitedSend) {
    return Reply::envelope(Json::object());
  }
  // The link carries userCode and the token in its query; the query is stripped before the path is
  // matched, so the target page is still found.
  if (path == "/standin/login.html") {
    Reply page;
    page.contentType = "text/html; charset=utf-8";
    page.body = fmt::format(
        "<!doctype html><title>Stand-in log-in</title><p>Stand-in of the maker's web log-in.</p>"
        "<p><a id=\"login\" href=\"/standin/loginSuccess.html?usercode={}&token={}\">Log in</a></p>",
        userCode, accessToken);
    return page;
  }
  if (path == "/standin/loginSuccess.html" || path == "/download") {
    Reply page;
    page.contentType = "text/html; charset=utf-8";
    page.body = "<!doctype html><title>Stand-in</title><p>Stand-in page of the maker's service.</p>";
    return page;
  }
  Reply missing;
  missing.status = 404;
  missing.body = R"({"message":"Not found"})";
  return missing;
}

}  // namespace kestrow::standin
