#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/maker/api_answer.h"
#include "core/maker/config_info.h"
#include "core/net/http/header_list.h"
#include "core/net/http/http_client.h"
#include "core/runtime/clock.h"

namespace kestrow {

// A call to the maker's services that produced no answer to read: offline, a connection failure or
// time-out, an HTTP error status, a malformed envelope, or an address this client refuses.
class BackendError : public std::runtime_error {
 public:
  BackendError(const std::string& message, std::string url)
      : std::runtime_error(message), _url(std::move(url)) {}
  const std::string& url() const { return _url; }

 private:
  std::string _url;
};

// What both transports of the maker's services share: the connectivity test, toasts, the debug
// lines, the clock of the time stamps, and the HTTP client.
struct MakerTransportDeps {
  ConfigInfoSource& config;
  // True when a network is up (or the service is on this machine).
  std::function<bool()> isNetConnected;
  std::function<void(const std::string&)> showToast;
  // Where the request and response lines go; the maker's debug logger when not given.
  std::function<void(const std::string&)> debugLine;
  const Clock& clock = Clock::system();
  // The trust the HTTPS client checks the services against; the system's roots when not given.
  CertificateTrust trust;
};

// The transport of the account and configuration calls: adds the common parameters, posts the
// body, writes the two debug lines and unwraps the service's envelope.
//
// Certificates are always verified, and plain http is refused except to a loopback host (a stand-in
// of the service on this machine). The debug lines mask every secret, and bodies other than those of
// the configuration calls are not written at all.
class BaseApi {
 public:
  static constexpr std::chrono::seconds connectTimeout{20};
  // Not a bound of the service, which gives none: a service that takes the connection and never
  // answers must not hold a call (and the analytics queue behind it) for ever.
  static constexpr std::chrono::seconds answerDeadline{60};
  static constexpr std::size_t maxAnswerBytes = 4 * 1024 * 1024;
  static constexpr const char* offlineMessage = "网络连接失败";

  explicit BaseApi(MakerTransportDeps deps);

  // Makes `url` (unless StringUtils::isNull) the base of relative paths and `callback` the producer
  // of ConfigInfo of both transports.
  void initWithUrl(ConfigInfoProducer callback, const std::string& url);
  const std::string& baseUrl() const { return _baseUrl; }

  // "messageId", "ProductId", "ChannelNo", "Platform", "TimeStamp", "InnerVersion", "DeviceId",
  // "deviceNumber", in this order. The user's code and token never go into a body.
  Json getCommonParameters(const ConfigInfo& info) const;
  bool isNetConnected() const { return _deps.isNetConnected && _deps.isNetConnected(); }

  // Posts the common parameters followed by `data` (a key of `data` that is already there keeps its
  // place and takes the new value) to `path`: an absolute address when it begins with "http", else
  // relative to the base URL. Answers the envelope's data, an error record (status -2 always,
  // shown as a toast; any other error status only with `showErrorMessage`), or nothing. Throws
  // BackendError when there is no envelope to read.
  boost::asio::awaitable<ApiAnswer> post(Json data, std::string path, std::optional<HeaderList> options,
                                         bool showErrorMessage);

  // Shared with the analytics transport.
  static ApiAnswer readEnvelope(const std::string& body, const std::string& url, bool showErrorMessage,
                                const std::function<void(const std::string&)>& showToast);
  // Throws BackendError for an address that is neither https nor http to a loopback host.
  static void checkAddress(const std::string& url);
  static std::shared_ptr<const HttpClient> makeClient(const CertificateTrust& trust);
  static std::string requestLine(const std::string& url, const std::optional<HeaderList>& options,
                                 const std::string& operate, const std::string& body);
  static std::string responseLine(const std::string& url, const std::optional<HeaderList>& options,
                                  const std::string& operate, const std::string& body);

 private:
  // Only the configuration calls carry nothing of the user; every other body stays out of the log.
  static bool bodyIsLogged(std::string_view operate);
  void debug(const std::string& line) const;

  MakerTransportDeps _deps;
  std::string _baseUrl;
  std::shared_ptr<const HttpClient> _client;
};

}  // namespace kestrow
