/*
 * Implements DiscoveryClient over HttpClient. get and postJson build a request and hand it to
 * send, which turns every failure into DiscoveryHttpError. The factory builds one client per
 * worker identity, with time-outs derived from the discovery time-out and a cap on the answer
 * size.
 */
#include "core/net/discovery/http_discovery_client.h"

#include "core/net/http/body_source.h"
#include "core/net/http/http_client.h"
#include "core/net/http/http_client_collection.h"
#include "core/net/http/security_service.h"
#include "core/util/url.h"

namespace kestrow {
namespace {

// Peer answers of discovery are small JSON objects.
constexpr std::size_t maxDiscoveryAnswer = 256 * 1024;

class HttpDiscoveryClient final : public DiscoveryClient {
 public:
  explicit HttpDiscoveryClient(std::shared_ptr<const HttpClient> client) : _client(std::move(client)) {}

  boost::asio::awaitable<DiscoveryResponse> get(
      std::string url, std::vector<std::pair<std::string, std::string>> query) override {
    HttpClientRequest request;
    request.method = HttpMethod::get;
    // A "?" and the encoded pairs are added only when there are query parameters.
    request.url = query.empty() ? url : url + "?" + encodeQuery(query);
    return send(std::move(request));
  }

  boost::asio::awaitable<DiscoveryResponse> postJson(std::string url, std::string body) override {
    HttpClientRequest request;
    request.method = HttpMethod::post;
    request.url = std::move(url);
    request.body = std::make_shared<StringBodySource>(std::move(body), "application/json");
    return send(std::move(request));
  }

 private:
  boost::asio::awaitable<DiscoveryResponse> send(HttpClientRequest request) {
    std::string failure;
    // A status outside 200-299 throws with that status, and the first catch rethrows it unchanged
    // so the status survives. Connection errors and time-outs land in the second catch and are
    // rethrown below with status 0.
    try {
      auto exchange = _client->send(std::move(request));
      HttpClientResponse response = co_await std::move(exchange);
      if (response.ok()) co_return DiscoveryResponse{response.status, std::move(response.body)};
      failure = "status " + std::to_string(response.status);
      throw DiscoveryHttpError(failure, response.status);
    } catch (const DiscoveryHttpError&) {
      throw;
    } catch (const std::exception& e) {
      failure = e.what();
    }
    throw DiscoveryHttpError(failure);
  }

  std::shared_ptr<const HttpClient> _client;
};

}  // namespace

DiscoveryClientFactory httpDiscoveryClientFactory() {
  return [](boost::asio::any_io_executor, const StoredSecurityContext& identity,
            std::chrono::milliseconds timeout) -> std::shared_ptr<DiscoveryClient> {
    // Clamped to at least 1 ms, so a zero or negative time-out becomes 1 ms.
    const auto connectTimeout = std::max(timeout, std::chrono::milliseconds(1));
    std::optional<TlsCredentials> credentials;
    // A client certificate is presented only when both the key and the certificate are present;
    // otherwise the client connects without one.
    if (!identity.privateKey.empty() && !identity.certificate.empty())
      credentials = toTlsCredentials(identity);
    HttpClientOptions options;
    options.connectTimeout = connectTimeout;
    options.sendTimeout = connectTimeout;
    options.deadline = HttpClientCollection::discoveryDeadline(connectTimeout);
    options.maxResponseBytes = maxDiscoveryAnswer;
    // The HttpClient is created once per factory call and shared as const by every request of this
    // worker.
    return std::make_shared<HttpDiscoveryClient>(std::make_shared<const HttpClient>(options, credentials));
  };
}

}  // namespace kestrow
