#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/net/http/http_client.h"

namespace kestrow {

// Writes every request of the transfer client as log lines, one entry per line. Credentials never
// reach a line: "pin" and "token" query values are masked, and so are the file tokens of a
// prepare-upload answer.
class HttpLogWriter final : public HttpInterceptor {
 public:
  static constexpr const char* mask = "***";

  explicit HttpLogWriter(std::function<void(std::string line)> addLog) : _addLog(std::move(addLog)) {}

  void onRequest(const HttpClientRequest& request) override;
  void onResponse(const HttpClientRequest& request, const HttpClientResponse& response) override;
  void onError(const HttpClientRequest& request, const HttpClientError& error) override;

  // The URL as logged.
  static std::string maskedUrl(const std::string& url);
  // The answer body as logged: split into lines, file tokens of prepare-upload answers masked.
  static std::vector<std::string> answerLines(const std::string& url, const std::string& body);

 private:
  void addLines(std::string text);
  void answerBlock(const HttpClientRequest& request, const HttpClientResponse& response);
  std::function<void(std::string)> _addLog;
};

}  // namespace kestrow
