#include "bench_receiver.h"

#include <fcntl.h>
#include <unistd.h>
#include <boost/asio/io_context.hpp>

#include <fmt/format.h>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>

#include "core/model/prepare_upload_request_dto.h"
#include "core/model/prepare_upload_response_dto.h"
#include "core/net/http/http_request.h"
#include "core/net/http/simple_server.h"
#include "core/net/security/tls_identity.h"
#include "core/runtime/core_loop.h"

namespace asio = boost::asio;
using namespace kestrow;

int runBenchReceiver(const std::string& destination, bool https, double (*peakMemoryMiB)()) {
  const auto identity = TlsIdentity::generate();
  CoreLoop loop;
  loop.start();
  auto names = std::make_shared<std::map<std::string, std::string>>();
  SimpleServerRouteBuilder routes;
  routes.post("/api/Zephrin/v2/prepare-upload", [names](HttpRequest& r) -> asio::awaitable<void> {
    const auto text = co_await r.readAsString();
    const auto offer = fromJson<PrepareUploadRequestDto>(Json::parse(text));
    PrepareUploadResponseDto answer{"bench", {}};
    for (const auto& [id, file] : offer.files) {
      answer.files.insertOrAssign(id, "t" + id);
      (*names)[id] = std::filesystem::path(file.fileName).filename().string();
    }
    const Json body = toJson(answer);
    co_await r.respondJson(200, body);
  });
  routes.post("/api/Zephrin/v2/upload", [names, destination](HttpRequest& r) -> asio::awaitable<void> {
    const auto id = r.queryParameter("fileId").value_or("");
    const auto path = std::filesystem::path(destination) / names->at(id);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<char> buffer(1 << 20);
    while (auto n = co_await r.readChunk(buffer.data(), buffer.size())) {
      if (::write(fd, buffer.data(), n) != static_cast<ssize_t>(n)) break;
    }
    ::close(fd);
    co_await r.respondJson(200);
  });
  std::optional<TlsCredentials> tls;
  if (https) tls = TlsCredentials{identity.privateKey, identity.certificate};
  auto server = loop.callSync([&] {
    return SimpleServer::start(SimpleServer::bind(loop.context().get_executor(), "127.0.0.1", 0, tls),
                               std::move(routes));
  });
  std::cout << server->port() << "\n" << identity.certificateHash << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
  loop.callSync([&] { server->close(); });
  loop.stop();
  std::cout << fmt::format("{:.1f}", peakMemoryMiB()) << std::endl;
  return 0;
}
