#include "core/shell/single_instance_probe.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>
#include <nlohmann/json.hpp>

#include "core/net/http/http_request.h"
#include "core/net/http/simple_server.h"
#include "core/net/security/tls_identity.h"

namespace kestrow {
namespace {

// One identity for the whole file: RSA key generation is slow.
const StoredSecurityContext& ownIdentity() {
  static const auto identity = generateSecurityContext();
  return identity;
}

// The running instance's show route on 127.0.0.1, answering with a fixed status.
struct RunningInstance {
  boost::asio::io_context io;
  std::shared_ptr<SimpleServer> server;
  std::thread thread;
  std::string receivedToken;
  nlohmann::json receivedBody;

  RunningInstance(int status, const std::optional<StoredSecurityContext>& identity) {
    SimpleServerRouteBuilder routes;
    routes.post("/api/Zephrin/v1/show", [this, status](HttpRequest& request) -> boost::asio::awaitable<void> {
      receivedToken = request.queryParameter("token").value_or("");
      receivedBody = nlohmann::json::parse(co_await request.readAsString());
      co_await request.respondJson(status);
    });
    std::optional<TlsCredentials> tls;
    if (identity) tls = TlsCredentials{identity->privateKey, identity->certificate};
    server =
        SimpleServer::start(SimpleServer::bind(io.get_executor(), "127.0.0.1", 0, tls), std::move(routes));
    thread = std::thread([this] { io.run(); });
  }
  ~RunningInstance() {
    boost::asio::post(io, [this] { server->close(); });
    thread.join();
  }
};

SingleInstanceProbe probeFor(int port, bool https) {
  SingleInstanceProbe probe;
  probe.port = port;
  probe.https = https;
  probe.showToken = "secret-token";
  probe.identity = ownIdentity();
  return probe;
}

TEST(SingleInstanceProbe, running_instance_that_accepts_takes_token_and_absolute_arguments) {
  for (bool https : {false, true}) {
    RunningInstance instance(200, https ? std::optional(ownIdentity()) : std::nullopt);
    EXPECT_TRUE(probeFor(instance.server->port(), https).handOverSync({"--hidden", "notes.txt", "/tmp/a b"}));
    EXPECT_EQ(instance.receivedToken, "secret-token");
    const auto args = instance.receivedBody["args"];
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], "--hidden");
    EXPECT_EQ(args[1], (std::filesystem::current_path() / "notes.txt").string());
    EXPECT_EQ(args[2], "/tmp/a b");
  }
}

TEST(SingleInstanceProbe, refusals_and_strangers_count_as_no_instance) {
  {
    RunningInstance wrongToken(403, std::nullopt);
    EXPECT_FALSE(probeFor(wrongToken.server->port(), false).handOverSync({}));
  }
  {
    // Another program with another certificate on the port never gets the token.
    auto stranger = generateSecurityContext();
    RunningInstance other(200, stranger);
    EXPECT_FALSE(probeFor(other.server->port(), true).handOverSync({}));
    EXPECT_TRUE(other.receivedToken.empty());
  }
  {
    // Nothing listens: the port of a socket that was just closed.
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    const int port = acceptor.local_endpoint().port();
    acceptor.close();
    EXPECT_FALSE(probeFor(port, false).handOverSync({}));
  }
}

TEST(SingleInstanceProbe, silent_listener_is_given_up_on_quickly) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  acceptor.listen();  // accepts connections at the kernel level, never reads or answers
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(probeFor(acceptor.local_endpoint().port(), false).handOverSync({"a"}));
  // The probe gives up after 400 ms; the bound leaves room for a loaded machine, not for a hang.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace kestrow
