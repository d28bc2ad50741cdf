#include "core/net/http/http_log_writer.h"

#include <nlohmann/json.hpp>

#include "core/model/bounded_json.h"
#include "core/util/url.h"

namespace kestrow {

namespace {

std::vector<std::string> splitLines(std::string text) {
  std::vector<std::string> lines;
  // One line (an offer's megabytes of JSON) is taken as it is, not copied.
  if (text.find('\n') == std::string::npos) {
    lines.push_back(std::move(text));
    return lines;
  }
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string pathOf(const std::string& url) {
  const auto parsed = Url::parse(url);
  if (!parsed) return {};
  return parsed->target.substr(0, parsed->target.find('?'));
}

}  // namespace

std::string HttpLogWriter::maskedUrl(const std::string& url) {
  return maskQueryValues(url, {"pin", "token"}, mask);
}

std::vector<std::string> HttpLogWriter::answerLines(const std::string& url, const std::string& body) {
  const auto path = pathOf(url);
  const bool v2Offer = path.ends_with("/v2/prepare-upload");
  const bool v1Offer = path.ends_with("/v1/send-request");
  if (!v2Offer && !v1Offer) return splitLines(body);
  // The answer to an offer carries one upload token per file.
  auto read = tryReadBoundedJson(body);
  if (!read || !read->is_object()) return {"<answer of " + std::to_string(body.size()) + " bytes>"};
  auto& json = *read;
  auto* files = v2Offer ? (json.contains("files") ? &json["files"] : nullptr) : &json;
  if (files && files->is_object()) {
    for (auto& [key, value] : files->items()) value = mask;
  }
  return splitLines(json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void HttpLogWriter::addLines(std::string text) {
  for (auto& line : splitLines(std::move(text))) _addLog(std::move(line));
}

void HttpLogWriter::onRequest(const HttpClientRequest& request) {
  _addLog("*** Request ***");
  _addLog("uri: " + maskedUrl(request.url));
  _addLog("data:");
  if (request.body) {
    addLines(request.body->describe());
  } else {
    _addLog("null");
  }
  _addLog("");
}

void HttpLogWriter::answerBlock(const HttpClientRequest& request, const HttpClientResponse& response) {
  _addLog("uri: " + maskedUrl(request.url));
  _addLog("Response Text:");
  for (auto& line : answerLines(request.url, response.body)) _addLog(std::move(line));
  _addLog("");
}

void HttpLogWriter::onResponse(const HttpClientRequest& request, const HttpClientResponse& response) {
  if (response.ok()) {
    _addLog("*** Response ***");
  } else {
    _addLog("*** Request failed ***");
    _addLog("uri: " + maskedUrl(request.url));
    _addLog("Status " + std::to_string(response.status));
  }
  answerBlock(request, response);
}

void HttpLogWriter::onError(const HttpClientRequest& request, const HttpClientError& error) {
  _addLog("*** Request failed ***");
  _addLog("uri: " + maskedUrl(request.url));
  _addLog(error.what());
  _addLog("");
}

}  // namespace kestrow
