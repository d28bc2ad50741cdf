/*
 * Sends tracking records to a backend as one JSON POST. post merges the common parameters from the
 * current config with the records and a set of fixed fields. It then picks the address, checks it
 * and connectivity, sends through the injected HTTP client, and reads the reply envelope. The
 * clock, config, debug sink and toast all come from the injected deps. initDefaultConfig copies
 * the plugin's identity into that config, which each post reads through current().
 */
#include "core/maker/action_base_api.h"

#include <fmt/format.h>

#include "core/maker/secret_mask.h"
#include "core/runtime/logger.h"

namespace kestrow {

ActionBaseApi::ActionBaseApi(MakerTransportDeps deps, std::string defaultAddress)
    : _deps(std::move(deps)),
      _defaultAddress(std::move(defaultAddress)),
      _client(BaseApi::makeClient(_deps.trust)) {}

// The timestamp is taken on each call, and a deviceNumber that is not an object is sent as an
// empty object.
Json ActionBaseApi::getCommonParameters(const ConfigInfo& info) const {
  Json params = Json::object();
  params["messageId"] = "";
  params["productId"] = info.productId;
  params["channelNo"] = info.channelId;
  params["platform"] = info.platform;
  params["timeStamp"] = _deps.clock.nowMillis();
  params["innerVersion"] = info.versionCode;
  params["deviceId"] = info.deviceId;
  params["deviceNumber"] = info.deviceNumber.is_object() ? info.deviceNumber : Json::object();
  return params;
}

void ActionBaseApi::initDefaultConfig(const BuriedPointPlugin& plugin) {
  _deps.config.setPlatformValues(plugin.identity());
}

// Lines go to the injected sink when one is set, and otherwise to the fine-level log.
void ActionBaseApi::debug(const std::string& line) const {
  if (_deps.debugLine) {
    _deps.debugLine(line);
  } else {
    Logger::named("ActionBaseApi").fine(line);
  }
}

boost::asio::awaitable<ApiAnswer> ActionBaseApi::post(Json records, std::string operation) {
  const auto info = _deps.config.current();
  Json body = getCommonParameters(info);
  // An operation that starts with "http" is a full URL: the records go there, and "operate" is
  // sent empty. Any other operation is sent by name to the default address.
  const bool absolute = operation.starts_with("http");
  body["data"] = std::move(records);
  body["operate"] = absolute ? std::string() : operation;
  body["code"] = productCode;
  body["systemVer"] = "";
  body["appVer"] = info.versionCode;
  body["wxVer"] = "";
  body["phoneModel"] = "";
  body["brand"] = "";
  body["versionType"] = 0;
  const std::string url = absolute ? operation : _defaultAddress;
  // The address is checked before connectivity, so a bad address fails the same way online or
  // offline.
  BaseApi::checkAddress(url);
  if (!isNetConnected()) throw BackendError(BaseApi::offlineMessage, _defaultAddress);

  // The replace handler turns invalid UTF-8 in the records into replacement characters instead of
  // throwing.
  const auto text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  // Only the logged copy is masked; the body sent is the unmasked text.
  debug(
      BaseApi::requestLine(url, std::nullopt, operation,
                           SecretMask::maskJson(body).dump(-1, ' ', false, Json::error_handler_t::replace)));
  HttpClientRequest request;
  request.method = HttpMethod::post;
  request.url = url;
  request.headers = {{"content-type", "application/json"}};
  request.body = std::make_shared<StringBodySource>(text);
  HttpClientResponse response;
  try {
    // Transport failures are rethrown as BackendError carrying the URL.
    auto sending = _client->send(std::move(request));
    response = co_await std::move(sending);
  } catch (const HttpClientError& e) {
    throw BackendError(e.what(), url);
  }
  debug(BaseApi::responseLine(url, std::nullopt, operation, SecretMask::maskBody(response.body)));
  // A failing HTTP status throws before the envelope is read.
  if (!response.ok()) throw BackendError(fmt::format("HTTP status {}", response.status), url);
  // Only status -2 is shown; a refusal or another status stays silent.
  co_return BaseApi::readEnvelope(response.body, url, false, _deps.showToast);
}

}  // namespace kestrow
