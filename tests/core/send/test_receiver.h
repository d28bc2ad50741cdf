#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/model/device.h"
#include "core/model/prepare_upload_request_dto.h"
#include "core/model/prepare_upload_response_dto.h"
#include "core/net/http/http_request.h"
#include "core/net/http/simple_server.h"
#include "core/net/security/tls_identity.h"
#include "core/runtime/await.h"
#include "core/runtime/core_loop.h"
#include "support/temp_dir.h"
#include "support/test_identity.h"

namespace kestrow::testing {

namespace asio = boost::asio;

// A small receiving peer on 127.0.0.1 that answers offers and takes uploads as the tests tell it,
// writing uploads to its directory and recording every request. Lives on the test's loop.
class TestReceiver {
 public:
  struct Request {
    std::string path;
    std::map<std::string, std::string> query;
    std::optional<std::string> contentType;
  };

  // Offer and chat text answers, by the PIN the sender sent: 401 until `pin` matches.
  std::optional<std::string> pin;
  // When set, every offer gets this status and body.
  std::optional<int> offerStatus;
  std::string offerBody = "{}";
  // Which offered files to accept, by their position in the offer; none: all.
  std::optional<std::set<std::size_t>> acceptPositions;
  // Ids the answer gives tokens for although they were never offered.
  std::vector<std::string> strangerIds;
  // Uploads of files with these names are answered 500 with a message.
  std::set<std::string> failNames;
  // Uploads park after their first chunk until the test's loop stops (for cancels).
  bool parkUploads = false;
  // Cancel notices are recorded at once and answered only on `answerCancels()`.
  bool parkCancels = false;

  std::vector<Request> requests;
  std::vector<PrepareUploadRequestDto> offers;
  std::vector<Json> offerBodies;
  std::vector<std::string> messages;
  std::promise<void> uploadStarted;
  std::promise<void> cancelArrived;

  TestReceiver(CoreLoop& loop, std::filesystem::path directory, bool https)
      : _loop(loop),
        _directory(std::move(directory)),
        _park(std::make_shared<asio::steady_timer>(loop.context())),
        _cancelPark(std::make_shared<asio::steady_timer>(loop.context())) {
    _park->expires_at(asio::steady_timer::time_point::max());
    _cancelPark->expires_at(asio::steady_timer::time_point::max());
    SimpleServerRouteBuilder routes;
    for (const char* path : {"/api/Zephrin/v2/prepare-upload", "/api/Zephrin/v1/send-request"}) {
      routes.post(path, [this](HttpRequest& r) { return prepareUpload(r); });
    }
    for (const char* path : {"/api/Zephrin/v2/upload", "/api/Zephrin/v1/send"}) {
      routes.post(path, [this](HttpRequest& r) { return upload(r); });
    }
    for (const char* path : {"/api/Zephrin/v2/cancel", "/api/Zephrin/v1/cancel"}) {
      routes.post(path, [this](HttpRequest& r) -> asio::awaitable<void> {
        record(r);
        if (parkCancels) {
          cancelArrived.set_value();
          auto park = _cancelPark;
          boost::system::error_code ignored;
          co_await park->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        }
        co_await r.respondJson(200);
      });
    }
    routes.post("/api/Zephrin/v2/send-message", [this](HttpRequest& r) -> asio::awaitable<void> {
      record(r);
      const std::string text = co_await r.readAsString();
      if (pin && r.queryParameter("pin") != pin) {
        co_await r.respondJson(401);
        co_return;
      }
      messages.push_back(text);
      co_await r.respondJson(200);
    });
    std::optional<TlsCredentials> tls;
    if (https) tls = sharedIdentity().credentials;
    _server = loop.callSync([&] {
      return SimpleServer::start(SimpleServer::bind(loop.context().get_executor(), "127.0.0.1", 0, tls),
                                 std::move(routes));
    });
  }
  ~TestReceiver() {
    _loop.callSync([this] {
      _park->cancel();
      _cancelPark->cancel();
      _server->close();
    });
  }

  // Answers the cancel notices held back by `parkCancels`. Call on the loop.
  void answerCancels() { _cancelPark->cancel(); }

  std::uint64_t acceptedConnections() const {
    return _loop.callSync([this] { return _server->acceptedConnections(); });
  }

  // The peer record a sender knows this receiver by.
  Device device(const std::string& version = "2.0") const {
    Device d;
    d.id = "receiver";
    d.ip = "127.0.0.1";
    d.version = version;
    d.port = _server->port();
    d.https = _server->https();
    d.fingerprint = _server->https() ? sharedIdentity().fingerprint : "";
    d.alias = "Quiet Fox";
    return d;
  }

  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : requests) out.push_back(r.path);
    return out;
  }

 private:
  void record(HttpRequest& r) { requests.push_back({r.path(), r.query(), r.header("content-type")}); }

  asio::awaitable<void> prepareUpload(HttpRequest& r) {
    record(r);
    const std::string offerText = co_await r.readAsString();
    const bool legacy = r.path().find("/v1/") != std::string::npos;
    offerBodies.push_back(Json::parse(offerText));
    offers.push_back(fromJson<PrepareUploadRequestDto>(offerBodies.back()));
    if (pin && r.queryParameter("pin") != pin) {
      KESTROW_AWAIT(r.respondJson(401, std::nullopt, std::string("PIN required")));
      co_return;
    }
    if (offerStatus) {
      KESTROW_AWAIT(r.respond(*offerStatus, "application/json", offerBody));
      co_return;
    }
    OrderedMap<std::string> tokens;
    std::size_t position = 0;
    for (const auto& [id, file] : offers.back().files) {
      if (!acceptPositions || acceptPositions->count(position)) {
        tokens.insertOrAssign(id, "token-" + id);
        _names[id] = file.fileName;
      }
      ++position;
    }
    for (const auto& id : strangerIds) tokens.insertOrAssign(id, "token-" + id);
    // Named, not temporaries: g++ 12 destroys some temporaries of a co_await expression twice.
    PrepareUploadResponseDto answer{"remote-session", tokens};
    const Json body = legacy ? encodeValue(tokens) : toJson(answer);
    co_await r.respondJson(200, body);
  }

  asio::awaitable<void> upload(HttpRequest& r) {
    record(r);
    const auto fileId = r.queryParameter("fileId").value_or("");
    if (!_names.count(fileId) || r.queryParameter("token") != "token-" + fileId) {
      KESTROW_AWAIT(r.respondJson(403, std::nullopt, std::string("Invalid token")));
      co_return;
    }
    const std::string name = _names[fileId];
    std::ofstream out(_directory / name, std::ios::binary);
    std::vector<char> buffer(256 * 1024);
    bool first = true;
    while (auto n = co_await r.readSome(buffer.data(), buffer.size())) {
      out.write(buffer.data(), static_cast<std::streamsize>(n));
      if (first && parkUploads) {
        first = false;
        uploadStarted.set_value();
        auto park = _park;
        boost::system::error_code ignored;
        co_await park->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        co_return;
      }
    }
    if (failNames.count(name)) {
      KESTROW_AWAIT(r.respondJson(500, std::nullopt, std::string("Disk full")));
      co_return;
    }
    co_await r.respondJson(200);
  }

  CoreLoop& _loop;
  std::filesystem::path _directory;
  std::shared_ptr<asio::steady_timer> _park;
  std::shared_ptr<asio::steady_timer> _cancelPark;
  std::shared_ptr<SimpleServer> _server;
  std::map<std::string, std::string> _names;
};

}  // namespace kestrow::testing
