/*
 * Hands this start's arguments to an already running instance over its local show route, or
 * reports that none answers. absoluteArguments resolves relative paths first, handOverBatches
 * splits them into bodies within the route's limit, and handOver posts the batches in order on one
 * client while counting how many arguments were taken. handOverSync drives that coroutine on a
 * private loop for start-up code. A failure before any delivery means no instance; a failure after
 * some delivery is logged and reported as failed.
 */
#include "core/shell/single_instance_probe.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/net/http/http_client.h"
#include "core/net/server/receive_controller_discovery.h"
#include "core/protocol/api_route.h"
#include "core/runtime/logger.h"
#include "core/util/url.h"

namespace kestrow {
namespace {
const Logger& singleInstanceProbeLog() {
  return Logger::named("SingleInstance");
}
}  // namespace

// Keeps the count and order of the arguments, so delivered counts can be set against the original
// list.
std::vector<std::string> absoluteArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> out;
  out.reserve(arguments.size());
  for (const auto& arg : arguments) {
    // Empty arguments and flags, which start with '-', pass through unchanged.
    if (arg.empty() || arg.front() == '-') {
      out.push_back(arg);
      continue;
    }
    std::error_code ec;
    auto absolute = std::filesystem::absolute(arg, ec);
    // A failed absolute() keeps the argument as typed; otherwise '.' and '..' are folded, so
    // "../a/./b" run from /home/u/x becomes /home/u/a/b.
    out.push_back(ec ? arg : absolute.lexically_normal().string());
  }
  return out;
}

// Starts with one empty batch, so that no arguments still yield one request.
std::vector<std::vector<std::string>> handOverBatches(const std::vector<std::string>& arguments,
                                                      std::size_t maxBodyBytes) {
  // The fixed overhead of {"args":[]} is 11 bytes; each argument then adds its JSON-escaped
  // length, plus a comma after the first.
  static const std::size_t emptyBody = nlohmann::json{{"args", nlohmann::json::array()}}.dump().size();
  std::vector<std::vector<std::string>> batches(1);
  std::size_t size = emptyBody;
  for (const auto& arg : arguments) {
    // Example: in an empty batch "a" adds 3 bytes for "\"a\"", giving 14; a following "bb" adds 4
    // plus a comma, giving 19.
    const std::size_t added = nlohmann::json(arg).dump().size() + (batches.back().empty() ? 0 : 1);
    // A batch is closed only when it already holds something, so a single oversized argument still
    // goes out alone instead of leaving an empty batch.
    if (!batches.back().empty() && size + added > maxBodyBytes) {
      batches.emplace_back();
      size = emptyBody;
      // The new batch has no comma before its first argument, so the counted separator is taken
      // back: with a limit of 18, "bb" after "a" starts a batch of 11 + 4 = 15.
      size += added - 1;
    } else {
      size += added;
    }
    batches.back().push_back(arg);
  }
  return batches;
}

boost::asio::awaitable<SingleInstanceProbe::Result> SingleInstanceProbe::handOver(
    std::vector<std::string> arguments) const {
  // Batches are cut from the absolute form, which is what the running instance receives.
  const auto batches = handOverBatches(absoluteArguments(arguments), ReceiveDiscoveryRoutes::maxBodyBytes);
  std::size_t delivered = 0;
  std::string failure;
  try {
    // The client shows our own identity; the fingerprint check below is what keeps the show token
    // from going to some other program listening on the port.
    auto client = createHttpClient(timeout, TlsCredentials{identity.privateKey, identity.certificate},
                                   nullptr, deadline);
    for (const auto& batch : batches) {
      HttpClientRequest request;
      request.method = HttpMethod::post;
      request.url =
          targetRaw(ApiRoute::show, "127.0.0.1", port, https) + "?" + encodeQuery({{"token", showToken}});
      request.body =
          std::make_shared<StringBodySource>(nlohmann::json{{"args", batch}}.dump(), "application/json");
      // Only over HTTPS is the server's certificate pinned to our own identity's hash.
      if (https) request.expectedFingerprint = identity.certificateHash;
      auto exchange = client->send(std::move(request));
      const auto response = co_await std::move(exchange);
      if (!response.ok()) {
        // Only the running instance reads the body after checking the token: a refused body means
        // it runs; any other refusal of the first batch means it is not ours.
        if (delivered == 0 && response.status != 413 && response.status != 400) co_return Result::noInstance;
        failure = "status " + std::to_string(response.status);
        break;
      }
      // Counted per batch, so a later failure can report how many arguments never arrived.
      delivered += batch.size();
    }
  } catch (const std::exception& e) {
    // Refused, timed out, another program's certificate, a broken answer: no instance is running.
    if (delivered == 0) {
      singleInstanceProbeLog().fine(std::string("No running instance: ") + e.what());
      co_return Result::noInstance;
    }
    // An exception after at least one delivered batch is not taken for a missing instance; it ends
    // the loop and is reported as failed.
    failure = e.what();
  }
  if (failure.empty()) co_return Result::handedOver;
  // The absolute list has the same length as arguments, so the difference is the untaken count:
  // two batches of 3 with the second refused logs 3 of 6.
  singleInstanceProbeLog().severe("The running instance did not take " +
                                      std::to_string(arguments.size() - delivered) + " of " +
                                      std::to_string(arguments.size()) + " arguments",
                                  failure);
  co_return Result::failed;
}

SingleInstanceProbe::Result SingleInstanceProbe::handOverSync(std::vector<std::string> arguments) const {
  boost::asio::io_context io;
  auto result = boost::asio::co_spawn(io, handOver(std::move(arguments)), boost::asio::use_future);
  // run() returns when the loop runs out of work, which includes the spawned coroutine finishing;
  // get() then yields its result or rethrows what escaped it.
  io.run();
  return result.get();
}

}  // namespace kestrow
