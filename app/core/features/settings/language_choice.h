#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/i18n/locale_settings.h"
#include "core/persistence/settings_service.h"

namespace kestrow {

// One row of the language page: the device entry (no locale) or one locale.
struct LanguageRow {
  std::optional<AppLocale> locale;
  std::string name;
  bool selected = false;

  bool operator==(const LanguageRow&) const = default;
};

// The language page's rules: its rows, the name of a choice, and what choosing does.
class LanguageChoice {
 public:
  LanguageChoice(SettingsService& settings, LocaleSettings& locales)
      : _settings(settings), _locales(locales) {}

  // A locale's name in its own language ("Deutsch"); "System" in the current language for none.
  static std::string humanName(const LocaleSettings& locales, std::optional<AppLocale> locale);
  // The device entry first, then every locale in its fixed order; the stored choice is selected.
  static std::vector<LanguageRow> rows(const LocaleSettings& locales, std::optional<AppLocale> stored);
  // The window's title for the locale in use: the Chinese tables' name for Chinese, else the English one.
  static std::string windowTitle(const LocaleSettings& locales, AppLocale inUse);

  // Stores the choice and switches the texts (none: follow the device from now on). Answers the
  // window's new title. Runs on the core loop.
  std::string choose(std::optional<AppLocale> locale);

 private:
  SettingsService& _settings;
  LocaleSettings& _locales;
};

}  // namespace kestrow
