/*
 * Holds small URL helpers for the HTTP client. parse splits an http or https URL into scheme,
 * host, port and request target. The query helpers encode, decode and mask query strings:
 * encodeQuery writes spaces as '+' and other bytes as %XX, which decodeQueryComponent reverses.
 * maskQueryValues rewrites only the values of named parameters and copies the rest of the text as
 * it is.
 */
#include "core/util/url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kestrow {

namespace {

// Characters kept as they are in a query; everything else except space is percent-encoded.
bool isQueryUnreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' ||
         c == '\'' || c == '(' || c == ')';
}

// -1 marks a non-hex character, so callers can treat a bad escape as literal text.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  Url url;
  const auto schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  for (char c : text.substr(0, schemeEnd)) url.scheme.push_back(static_cast<char>(std::tolower(c)));
  if (url.scheme != "http" && url.scheme != "https") return std::nullopt;
  auto rest = text.substr(schemeEnd + 3);
  const auto authorityEnd = rest.find_first_of("/?#");
  auto authority = rest.substr(0, authorityEnd);
  auto target = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
  // Any user-info in the authority makes the whole URL invalid.
  if (authority.find('@') != std::string_view::npos) return std::nullopt;

  std::string_view portText;
  // A bracketed IPv6 host keeps its text without the brackets, and only ':' may follow the ']'.
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    url.host = std::string(authority.substr(1, close - 1));
    auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      portText = after.substr(1);
    }
  } else {
    // The last colon separates the port; without one, substr with npos takes the whole authority
    // as host.
    const auto colon = authority.rfind(':');
    url.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
  }
  if (url.host.empty()) return std::nullopt;
  // The default port comes from url.https(); "host:" with nothing after the colon keeps it.
  url.port = url.https() ? 443 : 80;
  if (!portText.empty()) {
    int port = 0;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The whole text must be digits within 1 to 65535: "h:0", "h:8x" and "h:70000" all fail.
    if (ec != std::errc{} || end != portText.data() + portText.size() || port < 1 || port > 65535) {
      return std::nullopt;
    }
    url.port = port;
  }
  // The fragment never goes on the wire.
  target = target.substr(0, target.find('#'));
  // A target is always rooted: "?x=1" becomes "/?x=1", and an empty target becomes "/".
  url.target = target.empty() || target.front() != '/' ? "/" + std::string(target) : std::string(target);
  return url;
}

std::string encodeQueryComponent(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (isQueryUnreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      // Each byte becomes two upper-case hex digits, so "a b&" encodes as "a+b%26" and UTF-8 text
      // is encoded byte by byte.
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    }
  }
  return out;
}

std::string encodeQuery(const QueryParameters& query) {
  std::string out;
  for (const auto& [name, value] : query) {
    // Pairs are joined in the container's order with '&' and no leading separator.
    if (!out.empty()) out.push_back('&');
    out += encodeQueryComponent(name);
    out.push_back('=');
    out += encodeQueryComponent(value);
  }
  return out;
}

std::string decodeQueryComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Runs of plain characters are copied whole.
    std::size_t special = i;
    while (special < text.size() && text[special] != '+' && text[special] != '%') ++special;
    out.append(text.substr(i, special - i));
    if (special == text.size()) break;
    i = special;
    if (text[i] == '+') {
      out.push_back(' ');
      ++i;
    } else if (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 3;
    } else {
      out.push_back('%');
      ++i;
    }
  }
  return out;
}

std::map<std::string, std::string> decodeQuery(std::string_view query) {
  std::map<std::string, std::string> out;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    // Empty parts from "a=1&&b=2" or a trailing '&' are skipped; a part without '=' gets an empty
    // value.
    if (part.empty()) continue;
    const auto eq = part.find('=');
    auto name = decodeQueryComponent(part.substr(0, eq));
    auto value = eq == std::string_view::npos ? std::string() : decodeQueryComponent(part.substr(eq + 1));
    // A repeated name keeps its last value: "a=1&a=2" gives a = "2".
    out[std::move(name)] = std::move(value);
  }
  return out;
}

std::string maskQueryValues(std::string_view url, const std::vector<std::string_view>& names,
                            std::string_view mask) {
  const auto question = url.find('?');
  if (question == std::string_view::npos) return std::string(url);
  const auto fragmentStart = url.find('#', question);
  auto query =
      url.substr(question + 1, fragmentStart == std::string_view::npos ? std::string_view::npos
                                                                       : fragmentStart - question - 1);
  std::string out(url.substr(0, question + 1));
  bool first = true;
  while (true) {
    const auto amp = query.find('&');
    const auto part = query.substr(0, amp);
    // Every part, even an empty one, is written back with its '&', so the output keeps the input's
    // shape.
    if (!first) out.push_back('&');
    first = false;
    const auto eq = part.find('=');
    // Names are matched after decoding, so an encoded name still matches; a matching part without
    // '=' is copied unchanged.
    const auto name = decodeQueryComponent(part.substr(0, eq));
    const bool secret = std::find(names.begin(), names.end(), name) != names.end();
    if (secret && eq != std::string_view::npos) {
      out.append(part.substr(0, eq + 1));
      out.append(mask);
    } else {
      out.append(part);
    }
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  // The fragment is copied back untouched after the rewritten query.
  if (fragmentStart != std::string_view::npos) out.append(url.substr(fragmentStart));
  return out;
}

}  // namespace kestrow
