/*
 * Names the browser and operating system in a user-agent string by scanning two fixed tables of
 * substrings, each row mapping a pattern to a display name. firstMatch scans either table,
 * getBrowser and getOS choose the table, and label joins their two results into one string.
 */
#include "core/util/user_agent_analyzer.h"

#include <array>
#include <utility>

namespace kestrow {
namespace {

using Row = std::pair<std::string_view, std::string_view>;

// First match wins: most agents name several engines ("Chrome ... Safari ... Edg").
constexpr std::array<Row, 9> kBrowsers{{
    {"Firefox", "Firefox"},
    {"Chrome", "Chrome"},
    {"Safari", "Safari"},
    {"Opera", "Opera"},
    {"OPR", "Opera"},
    {"Edg", "Edge"},
    {"MSIE", "Internet Explorer"},
    {"Trident", "Internet Explorer"},
    {"insomnia", "Insomnia"},
}};

constexpr std::array<Row, 7> kSystems{{
    {"Win", "Windows"},
    {"Android", "Android"},
    {"Macintosh", "macOS"},
    {"iPhone", "iOS"},
    {"iPad", "iOS"},
    {"iPod", "iOS"},
    {"X11", "Linux"},
}};

// This is a case-sensitive substring search in table order, so when two patterns both occur, the
// row order decides which one wins.
template <std::size_t N>
std::optional<std::string> firstMatch(const std::array<Row, N>& rows, std::string_view text) {
  for (const auto& [pattern, name] : rows) {
    if (text.find(pattern) != std::string_view::npos) return std::string(name);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> UserAgentAnalyzer::getBrowser(std::string_view userAgent) {
  return firstMatch(kBrowsers, userAgent);
}

std::optional<std::string> UserAgentAnalyzer::getOS(std::string_view userAgent) {
  return firstMatch(kSystems, userAgent);
}

// An agent containing "X11" and "Firefox" gives "Firefox (Linux)". With neither a browser nor a
// system found, it gives "Unknown".
std::string UserAgentAnalyzer::label(std::string_view userAgent) {
  const auto browser = getBrowser(userAgent);
  const auto os = getOS(userAgent);
  if (browser && os) return *browser + " (" + *os + ")";
  if (browser) return *browser;
  if (os) return *os;
  return "Unknown";
}

}  // namespace kestrow
