#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrow {

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// An absolute http or https URL split into what a request needs. Only the forms this system builds
// and receives are understood: scheme "://" host [":" port] [path] ["?" query]; no user info.
struct Url {
  std::string scheme;  // "http" or "https", lower case
  std::string host;    // without the brackets of an IPv6 literal
  int port = 0;        // the scheme's default when the URL names none
  std::string target;  // path and query, "/" when the URL has no path

  bool https() const { return scheme == "https"; }

  // Nothing when the text is not such a URL (unknown scheme, empty host, bad port).
  static std::optional<Url> parse(std::string_view text);
};

// Percent-encoding of a query component: letters, digits and "-_.!~*'()" stay, a blank becomes "+",
// every other byte is written as %XX (upper-case hex).
std::string encodeQueryComponent(std::string_view text);
// "a=1&b=x+y" from the pairs in their order; empty for no pairs.
std::string encodeQuery(const QueryParameters& query);
// Decodes "+" and %XX; a malformed escape is kept as it stands.
std::string decodeQueryComponent(std::string_view text);
// The decoded parameters of a query string; a name given twice keeps its last value.
std::map<std::string, std::string> decodeQuery(std::string_view query);

// The URL text with the values of the given query parameters replaced by a mask, so that credentials
// carried in URLs never reach a log line.
std::string maskQueryValues(std::string_view url, const std::vector<std::string_view>& names,
                            std::string_view mask = "***");

}  // namespace kestrow
