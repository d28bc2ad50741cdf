#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/net/http/http_client.h"

namespace kestrow {

// Writes every request of the transfer client as log lines, one entry per line. Credentials never
// reach a line: "pin" and "token" query values are masked, and so are the file tokens of a
// prepare-upload answer. The lines of one event (a request, its answer, its failure) are handed over
// together, in groups of at most `maxGroupLines`: an offer's answer has a line per file.
class HttpLogWriter final : public HttpInterceptor {
 public:
  static constexpr const char* mask = "***";
  static constexpr std::size_t maxGroupLines = 1000;

  using AddLines = std::function<void(std::vector<std::string> lines)>;

  explicit HttpLogWriter(AddLines addLines) : _addLines(std::move(addLines)) {}
  // Takes the lines one by one.
  explicit HttpLogWriter(std::function<void(std::string line)> addLog);

  void onRequest(const HttpClientRequest& request) override;
  void onResponse(const HttpClientRequest& request, const HttpClientResponse& response) override;
  void onError(const HttpClientRequest& request, const HttpClientError& error) override;

  // The URL as logged.
  static std::string maskedUrl(const std::string& url);
  // The answer body as logged: split into lines, file tokens of prepare-upload answers masked.
  static std::vector<std::string> answerLines(const std::string& url, const std::string& body);

 private:
  class Group;
  void answerBlock(Group& group, const HttpClientRequest& request, const HttpClientResponse& response);
  AddLines _addLines;
};

}  // namespace kestrow
