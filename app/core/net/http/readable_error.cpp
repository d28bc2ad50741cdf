/*
 * Turns boost error codes and exceptions into short readable messages. Codes that mean the peer
 * closed the connection read "Connection closed (...)", and system or generic codes get their
 * errno appended. For a system_error, the code's own text at the end of what() is replaced by
 * of(code), and any text before it keeps only what survives withoutSourceLocations. Any other
 * exception's what() loses its bracketed code tags. withoutSourceLocations scans for " [" and asks
 * codeTagEnd whether a tag starts there.
 */
#include "core/net/http/readable_error.h"

#include <fmt/format.h>

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/system/system_error.hpp>
#include <cctype>

namespace kestrow {
namespace {

constexpr auto npos = std::string_view::npos;

bool inCodeName(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == ':' || c == '-';
}

// Where the code tag that starts at `at` (just after its "[") ends, past its "]": "asio.misc:2]",
// "system:104 at file.hpp:129:5]", "asio.misc:2 at file.hpp:129:5 in function 'void f(int[])']";
// npos when no tag starts there.
std::size_t codeTagEnd(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && inCodeName(text[end])) ++end;
  const auto name = text.substr(at, end - at);
  const auto colon = name.rfind(':');
  // A tag needs a non-empty name before its last colon and only digits after it, optionally with a
  // leading minus; "[note]" or "[x:]" are left in the text.
  if (colon == npos || colon == 0) return npos;
  auto value = name.substr(colon + 1);
  if (value.starts_with('-')) value.remove_prefix(1);
  if (value.empty() || value.find_first_not_of("0123456789") != npos) return npos;
  // The short form: "asio.misc:2]" ends right after its bracket.
  if (end < text.size() && text[end] == ']') return end + 1;
  if (!text.substr(end).starts_with(" at ")) return npos;
  // A signature may hold brackets of its own: it ends at its closing quote.
  const auto function = text.find(" in function '", end);
  const auto close = text.find(']', end);
  // An "in function '" that comes before the first "]" means that bracket may sit inside the
  // signature, as in "void f(int[])", so the tag ends after the closing "']" instead.
  if (function != npos && (close == npos || function < close)) {
    const auto quoted = text.find("']", function);
    return quoted == npos ? npos : quoted + 2;
  }
  return close == npos ? npos : close + 1;
}

}  // namespace

std::string ReadableError::of(const boost::system::error_code& code) {
  const std::string message = code.message();
  if (closedByPeer(code)) return "Connection closed (" + message + ")";
  if (code.category() == boost::system::system_category() ||
      code.category() == boost::system::generic_category())
    return fmt::format("{} (errno = {})", message, code.value());
  return message;
}

std::string ReadableError::of(const std::exception& error) {
  if (const auto* system = dynamic_cast<const boost::system::system_error*>(&error)) {
    const std::string_view what = system->what();
    const std::string code = system->code().what();
    std::string prefix;
    // Only when what() has text before the code's own what(); if what() is "open: " followed by
    // that text, "open: " is kept and the code part is rebuilt by of(code).
    if (what.size() > code.size() && what.ends_with(code))
      prefix = withoutSourceLocations(what.substr(0, what.size() - code.size()));
    return prefix + of(system->code());
  }
  return withoutSourceLocations(error.what());
}

std::string ReadableError::of(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return of(e);
  } catch (...) {
    return "Unknown error";
  }
}

bool ReadableError::closedByPeer(const boost::system::error_code& code) {
  namespace asio = boost::asio;
  namespace http = boost::beast::http;
  return code == asio::error::eof || code == asio::error::broken_pipe || code == http::error::end_of_stream ||
         code == http::error::partial_message || code == asio::ssl::error::stream_truncated;
}

std::string ReadableError::withoutSourceLocations(std::string_view text) {
  std::string out;
  std::size_t from = 0;
  while (from < text.size()) {
    const auto open = text.find(" [", from);
    if (open == npos) break;
    const auto end = codeTagEnd(text, open + 2);
    // Not a tag: keep " [" itself and resume just after it, so the next search cannot find the
    // same spot again.
    if (end == npos) {
      out.append(text.substr(from, open + 2 - from));
      from = open + 2;
      continue;
    }
    // A tag is dropped together with the space before it.
    out.append(text.substr(from, open - from));
    from = end;
  }
  if (from < text.size()) out.append(text.substr(from));
  return out;
}

}  // namespace kestrow
