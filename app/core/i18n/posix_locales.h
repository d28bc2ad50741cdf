#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/i18n/platform_locale.h"

namespace kestrow {

// The device's preferred locales on a POSIX desktop, read from the locale environment variables.
class PosixLocales {
 public:
  // Reads one variable; answers null when it is not set. Tests pass a fake environment.
  using Lookup = std::function<const char*(const char*)>;

  // One value such as "zh_TW.UTF-8", "sr_RS@latin" or "pt": language, territory, codeset and
  // modifier. "C", "POSIX" and anything malformed answer nothing.
  static std::optional<PlatformLocale> parse(std::string_view value);

  // The preferred locales, most preferred first, the way gettext picks message catalogues: the
  // locale of messages is the first set of LC_ALL, LC_MESSAGES and LANG; unless it is C/POSIX, the
  // colon-separated LANGUAGE list comes before it. Empty when nothing usable is set.
  static std::vector<PlatformLocale> preferred(const Lookup& lookup);
  // The same over the process environment.
  static std::vector<PlatformLocale> preferredFromEnvironment();
};

}  // namespace kestrow
