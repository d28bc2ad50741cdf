// URLs and query strings: peers and browsers send them in requests; peers name them in answers.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/url.h"
#include "fuzz_check.h"

using namespace kestrow;

namespace {

// A parsed URL written out again parses to the same thing. Hosts that no URL text can carry
// unambiguously (a ':' together with a ']') are left out.
void checkUrl(std::string_view text) {
  const auto url = Url::parse(text);
  if (!url) return;
  FUZZ_CHECK(url->scheme == "http" || url->scheme == "https");
  FUZZ_CHECK(!url->host.empty() && url->host.find_first_of("/?#@") == std::string::npos);
  FUZZ_CHECK(url->port >= 1 && url->port <= 65535);
  FUZZ_CHECK(!url->target.empty() && url->target.front() == '/');
  FUZZ_CHECK(url->target.find('#') == std::string::npos);

  std::string host;
  if (url->host.find(':') == std::string::npos && url->host.front() != '[') {
    host = url->host;
  } else if (url->host.find(']') == std::string::npos) {
    host = "[" + url->host + "]";
  } else {
    return;
  }
  const auto again = Url::parse(url->scheme + "://" + host + ":" + std::to_string(url->port) + url->target);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->scheme == url->scheme && again->host == url->host && again->port == url->port &&
             again->target == url->target);
}

void checkQuery(std::string_view text) {
  const std::string encoded = encodeQueryComponent(text);
  FUZZ_CHECK(encoded.find_first_of("&=#?/ ") == std::string::npos);
  FUZZ_CHECK(decodeQueryComponent(encoded) == text);
  (void)decodeQueryComponent(text);

  // Parameters read from a query, written out and read again, are the same parameters.
  const std::map<std::string, std::string> parameters = decodeQuery(text);
  const QueryParameters pairs(parameters.begin(), parameters.end());
  FUZZ_CHECK(decodeQuery(encodeQuery(pairs)) == parameters);
}

// Credentials in a logged URL never show: every value of a masked name reads as the mask.
void checkMask(std::string_view text) {
  const std::string masked = maskQueryValues(text, {"pin", "token"});
  const auto question = masked.find('?');
  if (question == std::string::npos) {
    FUZZ_CHECK(masked == text);
    return;
  }
  const auto fragment = masked.find('#', question);
  const std::string_view query = std::string_view(masked).substr(
      question + 1, fragment == std::string::npos ? std::string::npos : fragment - question - 1);
  std::string_view rest = query;
  for (;;) {
    const auto amp = rest.find('&');
    const auto part = rest.substr(0, amp);
    const auto eq = part.find('=');
    const std::string name = decodeQueryComponent(part.substr(0, eq));
    if ((name == "pin" || name == "token") && eq != std::string_view::npos)
      FUZZ_CHECK(part.substr(eq + 1) == "***");
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkUrl(text);
  checkQuery(text);
  checkMask(text);
  return 0;
}
