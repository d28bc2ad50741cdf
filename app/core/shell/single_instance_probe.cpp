#include "core/shell/single_instance_probe.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/net/http/http_client.h"
#include "core/util/url.h"
#include "core/protocol/api_route.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {
const Logger& log() {
  return Logger::named("SingleInstance");
}
}  // namespace

std::vector<std::string> absoluteArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> out;
  out.reserve(arguments.size());
  for (const auto& arg : arguments) {
    if (arg.empty() || arg.front() == '-') {
      out.push_back(arg);
      continue;
    }
    std::error_code ec;
    auto absolute = std::filesystem::absolute(arg, ec);
    out.push_back(ec ? arg : absolute.lexically_normal().string());
  }
  return out;
}

boost::asio::awaitable<bool> SingleInstanceProbe::handOver(std::vector<std::string> arguments) const {
  try {
    // Our own identity, as the Part wants it for the client; the fingerprint check below is what
    // keeps the show token from going to some other program listening on the port.
    auto client = createHttpClient(timeout, TlsCredentials{identity.privateKey, identity.certificate},
                                   nullptr, deadline);
    HttpClientRequest request;
    request.method = HttpMethod::post;
    request.url =
        targetRaw(ApiRoute::show, "127.0.0.1", port, https) + "?" + encodeQuery({{"token", showToken}});
    request.body = std::make_shared<StringBodySource>(
        nlohmann::json{{"args", absoluteArguments(arguments)}}.dump(), "application/json");
    if (https) request.expectedFingerprint = identity.certificateHash;
    auto response = co_await client->send(std::move(request));
    co_return response.ok();
  } catch (const std::exception& e) {
    // Refused, timed out, another program's certificate, a broken answer: no instance is running.
    log().fine(std::string("No running instance: ") + e.what());
    co_return false;
  }
}

bool SingleInstanceProbe::handOverSync(std::vector<std::string> arguments) const {
  boost::asio::io_context io;
  auto result = boost::asio::co_spawn(io, handOver(std::move(arguments)), boost::asio::use_future);
  io.run();
  return result.get();
}

}  // namespace kestrow
