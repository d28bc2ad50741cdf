#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/i18n/app_locale.h"
#include "core/i18n/platform_locale.h"
#include "core/i18n/plural_rule.h"
#include "core/i18n/text_table.h"
#include "core/i18n/text_table_source.h"
#include "core/i18n/translations.h"
#include "core/runtime/subscription.h"

namespace kestrow {

// The process's text tables and its current locale. Builds the Translations of a locale when it is
// first asked for (a table read from its file is read then), knows whether the device's locale is
// followed, and tells listeners when the table that screens should read changes. One instance lives
// for the whole process (the composition root makes it); it is safe to use from any thread.
class LocaleSettings {
 public:
  using Tables = std::map<AppLocale, std::shared_ptr<const TextTable>>;
  using Sources = std::map<AppLocale, std::shared_ptr<const TextTableSource>>;
  // The device's preferred locales, most preferred first.
  using DeviceLocales = std::function<std::vector<PlatformLocale>()>;
  // Called, outside any lock, with the new current locale and its table.
  using Listener = std::function<void(AppLocale, const std::shared_ptr<const Translations>&)>;

  // Reads "<language tag>.json" for every locale from `directory`. The English table must be there
  // and valid (TextTableError otherwise); a missing or broken table of another locale is logged and
  // that locale shows English.
  static Tables loadTables(const std::filesystem::path& directory);

  // Reads the English table from `directory` at once (it must be there and valid: TextTableError
  // otherwise) and every other locale's "<language tag>.json" when that locale is first needed; a
  // missing file is logged now, a broken one then, and that locale shows English.
  static std::shared_ptr<LocaleSettings> open(const std::filesystem::path& directory,
                                              DeviceLocales deviceLocales = defaultDeviceLocales());

  // `tables` must hold en; locales it lacks read English throughout.
  explicit LocaleSettings(Tables tables, DeviceLocales deviceLocales = defaultDeviceLocales());
  LocaleSettings(const LocaleSettings&) = delete;
  LocaleSettings& operator=(const LocaleSettings&) = delete;

  static DeviceLocales defaultDeviceLocales();

  // Makes `locale` current and stops following the device.
  AppLocale setLocale(AppLocale locale);
  // Parses a stored language tag (best match, en for junk), then as setLocale.
  AppLocale setLocaleRaw(std::string_view tag);
  // Makes the device's locale current and follows its changes from now on.
  AppLocale useDeviceLocale();
  // The platform reports new preferred locales; acted on only while the device is followed.
  void onDeviceLocalesChanged(const std::vector<PlatformLocale>& preferred);

  AppLocale currentLocale() const;
  bool followsDevice() const;
  // The table of the current locale; never null.
  std::shared_ptr<const Translations> currentTranslations() const;
  // The table of any locale; never null.
  std::shared_ptr<const Translations> translations(AppLocale locale) const;
  // The locale's name in its own language (its "locale" text), without building its table when it
  // has not been needed yet: what the language page lists.
  std::string localeName(AppLocale locale) const;

  // Rebuilds the locale's table with the given plural rules (the ordinal rule is not kept: no text
  // has ordinal forms).
  void installPluralRules(AppLocale locale, PluralRule cardinal, PluralRule ordinal);
  // Installs the application's plural rules on every locale but en and de, which keep their
  // built-in rule. Called once at start-up.
  void initI18n();

  // Notified whenever the current table becomes a different object than the one last handed out;
  // setting the locale that is already current notifies nobody.
  Subscription subscribe(Listener listener);

 private:
  struct FromFiles {};
  LocaleSettings(Sources sources, DeviceLocales deviceLocales, FromFiles);
  std::shared_ptr<const Translations> build(AppLocale locale) const;
  // The locale's Translations, built now if need be; the mutex is held.
  const std::shared_ptr<const Translations>& translationsLocked(AppLocale locale) const;
  AppLocale makeCurrent(AppLocale locale, bool follow);

  Sources _sources;
  std::shared_ptr<const TextTable> _english;
  DeviceLocales _deviceLocales;

  mutable std::mutex _mutex;
  std::array<PluralRule, kAppLocaleCount> _cardinals;  // empty: the runtime's rule for the language
  mutable std::array<std::shared_ptr<const Translations>, kAppLocaleCount> _translations;
  AppLocale _current = kBaseLocale;
  bool _followsDevice = false;
  std::shared_ptr<const Translations> _handedOut;
  std::map<int, std::shared_ptr<Listener>> _listeners;
  int _nextListenerId = 1;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kestrow
