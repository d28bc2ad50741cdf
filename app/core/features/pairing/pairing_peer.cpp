/*
 * Makes the scanner's two HTTP requests to a peer through the app's client collection, which is
 * fetched anew on each call. A heartbeat turns every failure into false. Registering throws when
 * no discovery client exists or the exchange fails. Otherwise it returns the status and whether
 * the peer's person refused.
 */
#include "core/features/pairing/pairing_peer.h"

#include "core/net/discovery/peer_urls.h"
#include "core/net/http/body_source.h"
#include "core/net/http/http_client.h"
#include "core/net/server/code_pairing.h"
#include "core/protocol/api_route.h"

namespace kestrow {

boost::asio::awaitable<bool> HttpPairingPeer::heartbeat(std::string ip, std::int64_t port, bool https) {
  auto clients = _clients();
  // A missing collection or heartbeat client reads as an unreachable peer, not as an error.
  if (!clients || !clients->heartbeatClient) co_return false;
  Device target;
  target.ip = std::move(ip);
  target.port = port;
  target.https = https;
  // Only ip, port and https are set on the target; every other Device field keeps its default.
  HttpClientRequest request{.method = HttpMethod::post, .url = peer_urls::heartbeatOn(target)};
  try {
    auto exchange = clients->heartbeatClient->send(std::move(request));
    const HttpClientResponse response = co_await std::move(exchange);
    co_return response.status == 200;
  } catch (const HttpClientError&) {
    co_return false;
  }
}

boost::asio::awaitable<RegisterAnswer> HttpPairingPeer::registerAt(Device device, Json body) {
  auto clients = _clients();
  if (!clients || !clients->discoveryClient)
    throw HttpClientError(HttpClientErrorKind::connectionError, "no client");
  HttpClientRequest request{.method = HttpMethod::post,
                            .url = target(ApiRoute::registerRoute, device),
                            .body = StringBodySource::json(body)};
  auto exchange = clients->discoveryClient->send(std::move(request));
  const HttpClientResponse response = co_await std::move(exchange);
  co_return RegisterAnswer{.status = response.status, .refusedByPerson = kestrow::refusedByPerson(response)};
}

}  // namespace kestrow
