#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/net/http/http_client.h"
#include "core/runtime/logger.h"

namespace kestrow {

// Writes every request of the transfer client as log lines, one entry per line. Credentials never
// reach a line: "pin" and "token" query values are masked, and so are the file tokens of a
// prepare-upload answer. The lines of one event (a request, its answer, its failure) are handed over
// together, in groups of at most `maxGroupLines`: an offer's answer has a line per file.
//
// The event is taken as it is (its URL, body text, answer) on the client's thread, which may be
// sending thousands of files a second; given `AddLinesLater`, the lines are made later, off that
// thread (see `DeferredLogLines`), in one piece.
class HttpLogWriter final : public HttpInterceptor {
 public:
  static constexpr const char* mask = "***";
  static constexpr std::size_t maxGroupLines = 1000;

  using AddLines = std::function<void(std::vector<std::string> lines)>;
  // Takes the lines of one event to be made later, and about the bytes they take.
  using AddLinesLater = std::function<void(DeferredLogLines::Make make, std::size_t bytes)>;

  explicit HttpLogWriter(AddLines addLines, AddLinesLater addLinesLater = nullptr)
      : _addLines(std::move(addLines)), _addLinesLater(std::move(addLinesLater)) {}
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
  void add(DeferredLogLines::Make make, std::size_t bytes);

  AddLines _addLines;
  AddLinesLater _addLinesLater;
};

}  // namespace kestrow
