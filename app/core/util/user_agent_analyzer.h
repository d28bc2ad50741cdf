#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// Labels a web-share browser client by its user agent.
class UserAgentAnalyzer {
 public:
  static std::optional<std::string> getBrowser(std::string_view userAgent);
  static std::optional<std::string> getOS(std::string_view userAgent);
  // "Chrome (Windows)", or the one that is known, or "Unknown".
  static std::string label(std::string_view userAgent);
};

}  // namespace kestrow
