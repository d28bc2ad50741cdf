#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/model/bounded_json.h"
#include "core/net/http/header_list.h"
#include "core/net/http/tls_credentials.h"

namespace kestrow::standin {

// Holds a scripted answer until the test lets it go: an answer can be kept "in flight" without a
// timed wait.
class Gate {
 public:
  void release();
  bool released() const;

 private:
  friend class MakerStandin;
  mutable std::mutex _mutex;
  bool _released = false;
  std::vector<std::function<void()>> _waiters;
};

// One scripted answer of the stand-in.
struct Reply {
  int status = 200;  // the HTTP status
  std::string body;
  std::string contentType = "application/json";
  std::chrono::milliseconds delay{0};
  // The connection is closed after the request was read, without any answer.
  bool drop = false;
  std::shared_ptr<Gate> gate;

  // The service's envelope: {"statusCode", "isSucceed", "data", "message"} in that order.
  static Reply envelope(Json data, int statusCode = 200, bool isSucceed = true, std::string message = "");
  static Reply dropped();
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string target;
  HeaderList headers;  // names as sent
  std::string body;

  std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
  // The body as JSON; null when it is not JSON.
  Json json() const;
};

// A stand-in of the maker's services (account and configuration service, action-report service) on a
// loopback address and an ephemeral port, HTTP or HTTPS, on a thread of its own. Every route of the
// clients answers from the default scenario unless a test scripts it; every request is recorded.
//
// Default scenario: a start configuration with one update notice, a feature switch that shows the
// feature, a log-in that succeeds for every method with the user "standin-user" and the token
// "standin-token", a session check that accepts exactly that token, and analytics batches taken.
class MakerStandin {
 public:
  static constexpr const char* userCode = "standin-user";
  static constexpr const char* accessToken = "standin-token";

  struct Options {
    std::string address = "127.0.0.1";
    int port = 0;
    // With credentials the stand-in speaks HTTPS.
    std::optional<TlsCredentials> tls;
  };

  MakerStandin();
  explicit MakerStandin(Options options);
  ~MakerStandin();
  MakerStandin(const MakerStandin&) = delete;
  MakerStandin& operator=(const MakerStandin&) = delete;

  int port() const;
  // "http://127.0.0.1:<port>" (or https).
  std::string baseUrl() const;

  // The next requests to `path` take these answers in order; after them the default scenario answers.
  void script(const std::string& path, std::vector<Reply> replies);
  // Replaces the default answer of `path` (also for paths the scenario does not know).
  void setDefault(const std::string& path, Reply reply);
  // A script file: {"<path>": [reply, ...], ...}, each reply {"status", "body" (text or JSON),
  // "delayMs", "drop"}. Throws std::invalid_argument on a malformed script.
  void loadScript(const Json& script);

  // Requests in arrival order; only those to `path` when one is given.
  std::vector<RecordedRequest> requests(const std::string& path = "") const;
  std::size_t count(const std::string& path) const;
  // Waits (bounded) until `path` has had at least `n` requests.
  bool waitForRequests(const std::string& path, std::size_t n,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(10'000)) const;
  void clearRequests();

  // The default scenario's answer for a path; a 404 for an unknown one.
  Reply defaultReply(const std::string& path) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> _impl;
};

}  // namespace kestrow::standin
