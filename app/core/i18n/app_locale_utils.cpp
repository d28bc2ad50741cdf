/*
 * Resolves language tags and platform locales to AppLocale values. parse checks a tag's shape and
 * splits it into subtags, findDeviceLocale takes them from the first canonicalized device locale,
 * and both hand them to matchParts, which walks allAppLocales in order. supportedLocales turns
 * that same ordered list back into platform locales.
 */
#include "core/i18n/app_locale_utils.h"

#include <regex>
#include <string>

namespace kestrow {

AppLocale AppLocaleUtils::parse(std::string_view tag) {
  // Tags are short; a longer one cannot match and is not worth running the pattern over.
  if (tag.size() > 64) return kBaseLocale;
  static const std::regex pattern("^([a-z]{2,3})(?:[_-]([A-Za-z]{4}))?(?:[_-]([A-Z]{2}|[0-9]{3}))?$");
  std::match_results<std::string_view::const_iterator> match;
  // Extensions, upper-case languages and other separators fail here. The script group takes either
  // case, but the exact pass in matchParts compares it as written.
  if (!std::regex_match(tag.begin(), tag.end(), match, pattern)) return kBaseLocale;
  auto group = [&](int index) -> std::optional<std::string_view> {
    if (!match[index].matched) return std::nullopt;
    return std::string_view(&*match[index].first, static_cast<std::size_t>(match[index].length()));
  };
  return matchParts(*group(1), group(2), group(3));
}

AppLocale AppLocaleUtils::matchParts(std::string_view language, std::optional<std::string_view> script,
                                     std::optional<std::string_view> region) {
  const auto& all = allAppLocales();
  for (AppLocale locale : all) {
    // An absent subtag compares equal only to an absent one, so "en" matches en itself and not
    // enGb.
    if (languageCode(locale) == language && scriptCode(locale) == script && countryCode(locale) == region) {
      return locale;
    }
  }

  // Script plays no part from here on. With several candidates a region picks among them;
  // otherwise the first in enum order wins, so "en-NZ" gives en and "pt" gives ptBr.
  std::vector<AppLocale> candidates;
  for (AppLocale locale : all) {
    if (languageCode(locale) == language) candidates.push_back(locale);
  }
  if (candidates.size() == 1) return candidates.front();
  if (candidates.empty()) {
    // An unknown language still lands on the locale of its region (gl-ES reads Spanish); without a
    // region this finds the first locale without one, which is en.
    for (AppLocale locale : all) {
      if (countryCode(locale) == region) return locale;
    }
    return kBaseLocale;
  }
  if (!region) return candidates.front();
  for (AppLocale locale : candidates) {
    if (countryCode(locale) == region) return locale;
  }
  return candidates.front();
}

AppLocale AppLocaleUtils::findDeviceLocale(const std::vector<PlatformLocale>& preferred) {
  if (preferred.empty()) return kBaseLocale;
  // Kept as a named copy because the views built from it below must stay valid until matchParts
  // returns. Canonicalizing first turns "iw" into "he", so it reaches the he locale.
  const PlatformLocale first = preferred.front().canonicalized();
  std::optional<std::string_view> script;
  std::optional<std::string_view> region;
  if (first.scriptCode) script = *first.scriptCode;
  if (first.countryCode) region = *first.countryCode;
  return matchParts(first.languageCode, script, region);
}

std::vector<PlatformLocale> AppLocaleUtils::supportedLocales() {
  std::vector<PlatformLocale> result;
  result.reserve(kAppLocaleCount);
  for (AppLocale locale : allAppLocales()) {
    PlatformLocale entry{std::string(languageCode(locale)), std::nullopt, std::nullopt};
    if (auto script = scriptCode(locale)) entry.scriptCode = std::string(*script);
    if (auto region = countryCode(locale)) entry.countryCode = std::string(*region);
    result.push_back(std::move(entry));
  }
  return result;
}

}  // namespace kestrow
