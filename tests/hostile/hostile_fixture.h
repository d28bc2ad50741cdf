#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "raw_client.h"
#include "receiver_process.h"

namespace kestrow::hostile {

namespace fs = std::filesystem;

// The device that plays by the rules, and the one that does not. Any 127.0.0.0/8 address reaches the
// receiver on 127.0.0.1 and shows up there as its own device.
inline const std::string honestDevice = "127.0.0.3";
inline const std::string hostileDevice = "127.0.0.2";

inline const std::string offerPath = "/api/Zephrin/v2/prepare-upload";
inline const std::string uploadPath = "/api/Zephrin/v2/upload";
// Any device may send it; without a session it is answered 403 at once, a cheap request to see
// whether the receiver still answers.
inline const std::string cancelPath = "/api/Zephrin/v2/cancel";

// A session the receiver accepted: its id and a token per accepted file id.
struct AcceptedOffer {
  std::string sessionId;
  std::map<std::string, std::string> tokens;
};

// The sending device as a valid offer describes it.
inline nlohmann::json senderInfo() {
  return {{"alias", "Sender"},       {"version", "2.1"}, {"deviceModel", "Linux"}, {"deviceType", "desktop"},
          {"fingerprint", "SENDER"}, {"port", 1},        {"protocol", "http"},     {"download", false}};
}

// A valid offer of files given as (id, name, size).
inline std::string offer(const std::vector<std::tuple<std::string, std::string, std::int64_t>>& files) {
  nlohmann::json map = nlohmann::json::object();
  for (const auto& [id, name, size] : files) {
    map[id] = {{"id", id}, {"fileName", name}, {"size", size}, {"fileType", "application/octet-stream"}};
  }
  return nlohmann::json{{"info", senderInfo()}, {"files", map}}.dump();
}

// A temporary destination and receiver home, and the receiver running on them.
class HostileTest : public ::testing::Test {
 protected:
  HostileTest() {
    std::random_device random;
    _root = fs::temp_directory_path() /
            ("kestrow-hostile-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(destination());
  }
  ~HostileTest() override {
    receiver.reset();
    std::error_code ec;
    fs::remove_all(_root, ec);
  }

  fs::path destination() const { return _root / "destination"; }
  fs::path home() const { return _root / "home"; }

  // Starts the receiver (again, after a kill) on the same destination and home.
  void start(std::vector<std::string> flags = {"--quick-save"}) {
    receiver.reset();
    receiver = std::make_unique<ReceiverProcess>(destination(), home(), std::move(flags));
  }
  int port() const { return receiver->port(); }

  Reply post(const std::string& from, const std::string& target, const std::string& body = {},
             std::chrono::milliseconds timeout = 10s) {
    return exchange(from, port(), httpRequest("POST", target, body), timeout);
  }

  // Offers the files from `from` (with the query, "?pin=..."), and expects quick save to accept them all.
  AcceptedOffer offerAccepted(const std::string& from,
                              const std::vector<std::tuple<std::string, std::string, std::int64_t>>& files,
                              const std::string& query = {}) {
    const Reply reply = post(from, offerPath + query, offer(files));
    EXPECT_EQ(reply.status, 200) << reply.body;
    AcceptedOffer out;
    const auto json = nlohmann::json::parse(reply.body, nullptr, false);
    if (reply.status != 200 || !json.is_object()) return out;
    out.sessionId = json.value("sessionId", "");
    for (const auto& [id, token] : json["files"].items()) out.tokens[id] = token.get<std::string>();
    return out;
  }

  static std::string uploadTarget(const AcceptedOffer& session, const std::string& fileId) {
    return uploadPath + "?sessionId=" + session.sessionId + "&fileId=" + fileId +
           "&token=" + session.tokens.at(fileId);
  }

  // Every entry below the destination, hidden ones included, relative to it.
  std::set<std::string> destinationEntries() const {
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(destination())) {
      out.insert(fs::relative(entry.path(), destination()).string());
    }
    return out;
  }

  std::unique_ptr<ReceiverProcess> receiver;

 private:
  fs::path _root;
};

// Bytes whose value depends on their position, so that a shifted or cut file shows.
inline std::string pattern(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + (i >> 12)) & 0xFF);
  return out;
}

}  // namespace kestrow::hostile
