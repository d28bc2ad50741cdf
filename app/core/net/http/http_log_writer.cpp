#include "core/net/http/http_log_writer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_set>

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

std::string dumpIndented(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

// The lines of the v2 offer's answer as its tree with every file's token masked would print with an
// indent of two (`dumpIndented`), key order and repeated keys as the tree keeps them: the files are
// streamed, the rest is printed member by member. Throws when the answer is not such an object.
std::vector<std::string> maskedTokenLines(const std::string& body) {
  std::vector<std::string> fileLines;
  std::unordered_set<std::string> seen;
  const JsonLimits limits;
  JsonMemberStream files{
      .rootKey = "files",
      .onBegin =
          [&] {
            fileLines.clear();
            seen.clear();
          },
      .onMember =
          [&](std::string&& id, Json&&) {
            // A repeated id keeps its first place, as in a tree.
            if (seen.contains(id)) return;
            if (seen.size() >= limits.maxObjectKeys)
              throw JsonReadError(JsonReadError::Reason::tooManyKeys, "Too many files");
            fileLines.push_back("    " + Json(id).dump(-1, ' ', false, Json::error_handler_t::replace) +
                                ": \"" + HttpLogWriter::mask + "\"");
            seen.insert(std::move(id));
          }};
  const Json root = readBoundedJson(body, limits, &files);
  if (!root.is_object()) throw std::invalid_argument("not an object");
  if (root.empty()) return {"{}"};
  std::vector<std::string> lines{"{"};
  for (auto it = root.begin(); it != root.end(); ++it) {
    const std::size_t first = lines.size();
    if (it.key() == "files" && it->is_object()) {
      // The streamed object stands empty in the tree; its members are the lines read.
      if (fileLines.empty()) {
        lines.push_back("  \"files\": {}");
      } else {
        lines.push_back("  \"files\": {");
        for (std::size_t i = 0; i < fileLines.size(); ++i) {
          lines.push_back(std::move(fileLines[i]));
          if (i + 1 < fileLines.size()) lines.back() += ',';
        }
        lines.push_back("  }");
      }
    } else {
      // One member printed as the only one of an object: the same lines, between its braces.
      Json one = Json::object();
      one[it.key()] = *it;
      auto member = splitLines(dumpIndented(one));
      lines.insert(lines.end(), std::make_move_iterator(member.begin() + 1),
                   std::make_move_iterator(member.end() - 1));
    }
    if (std::next(it) != root.end() && lines.size() > first) lines.back() += ',';
  }
  lines.push_back("}");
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
  const auto unreadable = [&] {
    return std::vector<std::string>{"<answer of " + std::to_string(body.size()) + " bytes>"};
  };
  if (v1Offer) {
    auto read = tryReadBoundedJson(body);
    if (!read || !read->is_object()) return unreadable();
    for (auto& [key, value] : read->items()) value = mask;
    return splitLines(dumpIndented(*read));
  }
  // Thousands of tokens: their lines are written as the answer is read, without a tree of them.
  try {
    return maskedTokenLines(body);
  } catch (const std::exception&) {
    return unreadable();
  }
}

namespace {

std::vector<std::string> requestLines(const std::string& url, const std::string* body) {
  std::vector<std::string> lines{"*** Request ***", "uri: " + HttpLogWriter::maskedUrl(url), "data:"};
  if (body) {
    for (auto& line : splitLines(*body)) lines.push_back(std::move(line));
  } else {
    lines.push_back("null");
  }
  lines.push_back("");
  return lines;
}

std::vector<std::string> responseLines(const std::string& url, int status, const std::string& body) {
  std::vector<std::string> lines;
  if (status >= 200 && status < 300) {
    lines.push_back("*** Response ***");
  } else {
    lines.push_back("*** Request failed ***");
    lines.push_back("uri: " + HttpLogWriter::maskedUrl(url));
    lines.push_back("Status " + std::to_string(status));
  }
  lines.push_back("uri: " + HttpLogWriter::maskedUrl(url));
  lines.push_back("Response Text:");
  for (auto& line : HttpLogWriter::answerLines(url, body)) lines.push_back(std::move(line));
  lines.push_back("");
  return lines;
}

// What an event's lines add to its texts (the headings, the prefixes, the time on every line).
constexpr std::size_t eventOverhead = 512;

}  // namespace

HttpLogWriter::HttpLogWriter(std::function<void(std::string line)> addLog)
    : _addLines([addLog = std::move(addLog)](std::vector<std::string> lines) {
        for (auto& line : lines) addLog(std::move(line));
      }) {}

void HttpLogWriter::add(DeferredLogLines::Make make, std::size_t bytes) {
  if (_addLinesLater) {
    _addLinesLater(std::move(make), bytes);
    return;
  }
  auto lines = make();
  for (std::size_t from = 0; from < lines.size(); from += maxGroupLines) {
    const auto to = std::min(lines.size(), from + maxGroupLines);
    _addLines(
        std::vector<std::string>(std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(from)),
                                 std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(to))));
  }
}

void HttpLogWriter::onRequest(const HttpClientRequest& request) {
  auto body = request.body ? request.body->describeShared() : nullptr;
  const auto bytes = request.url.size() + (body ? body->size() : 0) + eventOverhead;
  add([url = request.url, body = std::move(body)] { return requestLines(url, body.get()); }, bytes);
}

void HttpLogWriter::onResponse(const HttpClientRequest& request, const HttpClientResponse& response) {
  // A token's line ("    \"<id>\": \"***\",") is about as long as its place in the answer.
  const auto bytes = 2 * request.url.size() + response.body.size() + eventOverhead;
  add([url = request.url, status = response.status,
       body = response.body] { return responseLines(url, status, body); },
      bytes);
}

void HttpLogWriter::onError(const HttpClientRequest& request, const HttpClientError& error) {
  add(
      [url = request.url, what = std::string(error.what())] {
        return std::vector<std::string>{"*** Request failed ***", "uri: " + maskedUrl(url), what, ""};
      },
      request.url.size() + std::strlen(error.what()) + eventOverhead);
}

}  // namespace kestrow
