#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/i18n/app_locale.h"
#include "core/i18n/platform_locale.h"

namespace kestrow {

// Maps language tags and platform locales onto the closed list of AppLocale values. Every search
// runs over the locales in their fixed order and takes the first hit, so the order decides ties.
class AppLocaleUtils {
 public:
  // A tag such as "en-GB", "en_US" or "sr-Cyrl". Anything that is not language[-script][-region]
  // with a lower-case language (extensions, upper-case languages, junk) yields en.
  static AppLocale parse(std::string_view tag);

  // Best locale for the given subtags: exact match first, then by language, then by region.
  static AppLocale matchParts(std::string_view language, std::optional<std::string_view> script,
                              std::optional<std::string_view> region);

  // The locale for the first of the device's preferred locales (en when there is none).
  static AppLocale findDeviceLocale(const std::vector<PlatformLocale>& preferred);

  // The locales as platform locales, in their fixed order; what the toolkit is told we support.
  static std::vector<PlatformLocale> supportedLocales();
};

}  // namespace kestrow
