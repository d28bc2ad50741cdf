/*
 * Builds the language page's rows and applies a choice. Choosing changes the stored setting and
 * the active texts together, then takes the window title from the translation table that matches
 * the locale now in use.
 */
#include "core/features/settings/language_choice.h"

namespace kestrow {

std::string LanguageChoice::humanName(const LocaleSettings& locales, std::optional<AppLocale> locale) {
  if (!locale)
    return std::string(locales.currentTranslations()->text("settingsTab.general.languageOptions.system"));
  return locales.localeName(*locale);
}

std::vector<LanguageRow> LanguageChoice::rows(const LocaleSettings& locales,
                                              std::optional<AppLocale> stored) {
  std::vector<LanguageRow> out;
  // One row for each locale plus the leading device row.
  out.reserve(kAppLocaleCount + 1);
  // An empty stored choice selects the device row; otherwise only the locale row equal to it is
  // selected.
  out.push_back({std::nullopt, humanName(locales, std::nullopt), !stored});
  for (auto locale : allAppLocales()) out.push_back({locale, humanName(locales, locale), stored == locale});
  return out;
}

std::string LanguageChoice::windowTitle(const LocaleSettings& locales, AppLocale inUse) {
  // Any locale whose language code is "zh" takes the zhCn table's app name.
  const auto table = languageCode(inUse) == "zh" ? AppLocale::zhCn : AppLocale::en;
  return std::string(locales.translations(table)->appName());
}

std::string LanguageChoice::choose(std::optional<AppLocale> locale) {
  _settings.setLocale(locale);
  // Either branch answers the locale actually in use, and that locale picks the title.
  const auto inUse = locale ? _locales.setLocale(*locale) : _locales.useDeviceLocale();
  return windowTitle(_locales, inUse);
}

}  // namespace kestrow
