/*
 * Implements the account and configuration transport. post merges the common parameters with the
 * caller's data, resolves and checks the address, writes a masked request line, sends through the
 * HTTP client and hands the body to readEnvelope. The client is built once in the constructor with
 * the class's time-outs, size cap and trust. initWithUrl sets the base that relative paths resolve
 * against, and the producer of ConfigInfo.
 */
#include "core/maker/base_api.h"

#include <array>

#include <fmt/format.h>

#include "core/maker/maker_routes.h"
#include "core/maker/secret_mask.h"
#include "core/maker/string_utils.h"
#include "core/runtime/logger.h"
#include "core/util/url.h"

namespace kestrow {
namespace {

const Logger& baseApiLog() {
  return Logger::named("BaseApi");
}

std::string optionsText(const std::optional<HeaderList>& options) {
  if (!options) return "null";
  Json headers = Json::object();
  // Header values pass through SecretMask before they reach the line; a missing header list prints
  // as null.
  for (const auto& [name, value] : SecretMask::maskHeaders(*options)) headers[name] = value;
  return headers.dump();
}

bool isLoopbackHost(const std::string& host) {
  return host == "localhost" || host == "::1" || host.starts_with("127.");
}

}  // namespace

// _client is built from _deps.trust after _deps has been moved in, which holds because _deps is
// declared before _client.
BaseApi::BaseApi(MakerTransportDeps deps) : _deps(std::move(deps)), _client(makeClient(_deps.trust)) {}

std::shared_ptr<const HttpClient> BaseApi::makeClient(const CertificateTrust& trust) {
  HttpClientOptions options;
  options.connectTimeout = connectTimeout;
  // The send time-out and the overall deadline both use answerDeadline.
  options.sendTimeout = answerDeadline;
  options.deadline = answerDeadline;
  options.maxResponseBytes = maxAnswerBytes;
  options.trust = trust;
  return std::make_shared<const HttpClient>(options, std::nullopt);
}

void BaseApi::initWithUrl(ConfigInfoProducer callback, const std::string& url) {
  // A null url leaves the current base as it is, while the producer is replaced in every case.
  if (!StringUtils::isNull(url)) _baseUrl = url;
  _deps.config.setProducer(std::move(callback));
}

Json BaseApi::getCommonParameters(const ConfigInfo& info) const {
  Json params = Json::object();
  params["messageId"] = "";
  params["ProductId"] = info.productId;
  params["ChannelNo"] = info.channelId;
  params["Platform"] = info.platform;
  params["TimeStamp"] = _deps.clock.nowMillis();
  params["InnerVersion"] = info.versionCode;
  params["DeviceId"] = info.deviceId;
  // A deviceNumber that is not an object is sent as an empty object.
  params["deviceNumber"] = info.deviceNumber.is_object() ? info.deviceNumber : Json::object();
  return params;
}

void BaseApi::checkAddress(const std::string& url) {
  const auto parsed = Url::parse(url);
  if (!parsed) throw BackendError("Not an http or https address", url);
  // https passes for any host; plain http passes only for localhost, ::1 or a 127. host.
  if (!parsed->https() && !isLoopbackHost(parsed->host)) {
    throw BackendError("Plain http is only used to a service on this machine", url);
  }
}

bool BaseApi::bodyIsLogged(std::string_view operate) {
  static constexpr std::array<std::string_view, 2> configuration = {makerRoutes::startConfig,
                                                                    makerRoutes::functionHide};
  for (const auto path : configuration) {
    // Matches a relative operation exactly, or an absolute address that ends with one of the two
    // configuration routes.
    if (operate == path || (operate.starts_with("http") && operate.ends_with(path))) return true;
  }
  return false;
}

std::string BaseApi::requestLine(const std::string& url, const std::optional<HeaderList>& options,
                                 const std::string& operate, const std::string& body) {
  return fmt::format("*** request ***\napiUrl---{}\noptions---{}\noperate---{}\nrequestData---{}", url,
                     optionsText(options), operate, body);
}

std::string BaseApi::responseLine(const std::string& url, const std::optional<HeaderList>& options,
                                  const std::string& operate, const std::string& body) {
  return fmt::format("*** response ***\napiUrl---{}\noptions---{}\noperate---{}\nresponse---{}", url,
                     optionsText(options), operate, body);
}

void BaseApi::debug(const std::string& line) const {
  if (_deps.debugLine) {
    _deps.debugLine(line);
  } else {
    baseApiLog().fine(line);
  }
}

boost::asio::awaitable<ApiAnswer> BaseApi::post(Json data, std::string path,
                                                std::optional<HeaderList> options, bool showErrorMessage) {
  // Producer, parameters and body with no wait in between: overlapping calls never mix two users.
  const auto info = _deps.config.current();
  Json body = getCommonParameters(info);
  if (data.is_object()) {
    // Data keys overwrite common ones in place; data that is not an object is dropped, and only
    // the common parameters are sent.
    for (auto& [key, value] : data.items()) body[key] = std::move(value);
  }
  std::string url;
  std::string operate;
  // An address starting with "http" is used as given; otherwise a missing slash is added, so "a/b"
  // becomes the base URL followed by "/a/b".
  if (path.starts_with("http")) {
    url = path;
    operate = path;
  } else {
    operate = path.starts_with("/") ? path : "/" + path;
    url = _baseUrl + operate;
  }
  // The address is checked before connectivity, so a refused address throws even when offline.
  checkAddress(url);
  if (!isNetConnected()) throw BackendError(offlineMessage, _baseUrl);

  // The replace handler substitutes invalid UTF-8 instead of letting dump throw.
  const auto text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  const bool logged = bodyIsLogged(operate);
  // Only the configuration routes have their masked body logged; the request itself carries the
  // unmasked text.
  debug(requestLine(url, options, operate,
                    logged ? SecretMask::maskJson(body).dump(-1, ' ', false, Json::error_handler_t::replace)
                           : "(not logged)"));

  HttpClientRequest request;
  request.method = HttpMethod::post;
  request.url = url;
  request.headers = {{"content-type", "application/json"}};
  // Caller headers are appended after the content-type header.
  if (options) request.headers.insert(request.headers.end(), options->begin(), options->end());
  request.body = std::make_shared<StringBodySource>(text);
  HttpClientResponse response;
  try {
    // HttpClientError from the send or the wait is rethrown as BackendError carrying the URL.
    auto sending = _client->send(std::move(request));
    response = co_await std::move(sending);
  } catch (const HttpClientError& e) {
    throw BackendError(e.what(), url);
  }
  debug(responseLine(url, options, operate, logged ? SecretMask::maskBody(response.body) : "(not logged)"));
  // An HTTP error status throws only after the response line has been written.
  if (!response.ok()) throw BackendError(fmt::format("HTTP status {}", response.status), url);
  // readEnvelope decides between data, error record and nothing, and shows toasts through
  // _deps.showToast.
  co_return readEnvelope(response.body, url, showErrorMessage, _deps.showToast);
}

}  // namespace kestrow
