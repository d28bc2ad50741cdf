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
#include "core/net/server/receive_controller_discovery.h"
#include "support/test_identity.h"

namespace kestrow {
namespace {

const StoredSecurityContext& ownIdentity() {
  return testing::sharedIdentity().context;
}

// The running instance's show route on 127.0.0.1, answering with a fixed status.
struct RunningInstance {
  boost::asio::io_context io;
  std::shared_ptr<SimpleServer> server;
  std::thread thread;
  std::string receivedToken;
  nlohmann::json receivedBody;
  std::vector<std::string> receivedArgs;  // of every body, in order
  int bodies = 0;

  // Bodies are capped as the real route caps them.
  RunningInstance(int status, const std::optional<StoredSecurityContext>& identity) {
    SimpleServerRouteBuilder routes;
    routes.post("/api/Zephrin/v1/show", [this, status](HttpRequest& request) -> boost::asio::awaitable<void> {
      receivedToken = request.queryParameter("token").value_or("");
      std::optional<std::string> text;
      try {
        auto read = request.readAsString(ReceiveDiscoveryRoutes::maxBodyBytes);
        text = co_await std::move(read);
      } catch (const RequestBodyError&) {
      }
      if (!text) {
        co_await request.respondJson(413);
        co_return;
      }
      receivedBody = nlohmann::json::parse(*text);
      ++bodies;
      for (const auto& arg : receivedBody["args"]) receivedArgs.push_back(arg);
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

// A TLS handshake on a machine busy with a parallel test run can take longer than the start's 100 ms:
// the cases about what arrives get time-outs that load cannot reach; the one about giving up keeps
// the program's own.
SingleInstanceProbe probeFor(int port, bool https, bool ownTimeouts = false) {
  SingleInstanceProbe probe;
  probe.port = port;
  probe.https = https;
  probe.showToken = "secret-token";
  probe.identity = ownIdentity();
  if (!ownTimeouts) {
    probe.timeout = std::chrono::seconds(5);
    probe.deadline = std::chrono::seconds(10);
  }
  return probe;
}

TEST(SingleInstanceProbe, running_instance_that_accepts_takes_token_and_absolute_arguments) {
  for (bool https : {false, true}) {
    RunningInstance instance(200, https ? std::optional(ownIdentity()) : std::nullopt);
    EXPECT_EQ(probeFor(instance.server->port(), https).handOverSync({"--hidden", "notes.txt", "/tmp/a b"}),
              SingleInstanceProbe::Result::handedOver);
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
    EXPECT_EQ(probeFor(wrongToken.server->port(), false).handOverSync({}),
              SingleInstanceProbe::Result::noInstance);
  }
  {
    // Another program with another certificate on the port never gets the token.
    auto stranger = testing::otherIdentity().context;
    RunningInstance other(200, stranger);
    EXPECT_EQ(probeFor(other.server->port(), true).handOverSync({}), SingleInstanceProbe::Result::noInstance);
    EXPECT_TRUE(other.receivedToken.empty());
  }
  {
    // Nothing listens: the port of a socket that was just closed.
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    const int port = acceptor.local_endpoint().port();
    acceptor.close();
    EXPECT_EQ(probeFor(port, false).handOverSync({}), SingleInstanceProbe::Result::noInstance);
  }
}

TEST(SingleInstanceProbe, silent_listener_is_given_up_on_quickly) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  acceptor.listen();  // accepts connections at the kernel level, never reads or answers
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(probeFor(acceptor.local_endpoint().port(), false, /*ownTimeouts=*/true).handOverSync({"a"}),
            SingleInstanceProbe::Result::noInstance);
  // The probe gives up after 400 ms; the bound leaves room for a loaded machine, not for a hang.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(SingleInstanceProbe, more_than_64_kib_of_file_arguments_all_reach_the_running_instance) {
  std::vector<std::string> files;
  for (int i = 0; i < 3000; ++i)
    files.push_back("/home/user/Pictures/holiday-" + std::to_string(i) + ".jpeg");
  RunningInstance instance(200, std::nullopt);
  EXPECT_EQ(probeFor(instance.server->port(), false).handOverSync(files),
            SingleInstanceProbe::Result::handedOver);
  EXPECT_EQ(instance.receivedArgs, files);
  EXPECT_GT(instance.bodies, 1);
}

TEST(SingleInstanceProbe, an_argument_the_instance_cannot_take_fails_the_start_instead_of_vanishing) {
  RunningInstance instance(200, std::nullopt);
  const std::string huge = "/" + std::string(ReceiveDiscoveryRoutes::maxBodyBytes, 'x');
  EXPECT_EQ(probeFor(instance.server->port(), false).handOverSync({"/a.txt", huge, "/b.txt"}),
            SingleInstanceProbe::Result::failed);
  EXPECT_EQ(instance.receivedArgs, (std::vector<std::string>{"/a.txt"}));
}

TEST(SingleInstanceProbe, batches_keep_the_order_and_stay_within_the_body_limit) {
  const std::vector<std::string> args = {"aaaa", "bbbb", "cccc", "dddd", "eeee"};
  // {"args":["aaaa","bbbb"]} is 24 bytes.
  EXPECT_EQ(handOverBatches(args, 24),
            (std::vector<std::vector<std::string>>{{"aaaa", "bbbb"}, {"cccc", "dddd"}, {"eeee"}}));
  EXPECT_EQ(handOverBatches({}, 24), (std::vector<std::vector<std::string>>{{}}));
  EXPECT_EQ(handOverBatches({"toolongforanybody"}, 24),
            (std::vector<std::vector<std::string>>{{"toolongforanybody"}}));
}

}  // namespace
}  // namespace kestrow
