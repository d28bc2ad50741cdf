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
#include "core/i18n/translations.h"
#include "core/runtime/subscription.h"

namespace kestrow {

// The process's text tables and its current locale. Holds one Translations per AppLocale from the
// start, knows whether the device's locale is followed, and tells listeners when the table that
// screens should read changes. One instance lives for the whole process (the composition root
// makes it); it is safe to use from any thread.
class LocaleSettings {
 public:
  using Tables = std::map<AppLocale, std::shared_ptr<const TextTable>>;
  // The device's preferred locales, most preferred first.
  using DeviceLocales = std::function<std::vector<PlatformLocale>()>;
  // Called, outside any lock, with the new current locale and its table.
  using Listener = std::function<void(AppLocale, const std::shared_ptr<const Translations>&)>;

  // Reads "<language tag>.json" for every locale from `directory`. The English table must be there
  // and valid (TextTableError otherwise); a missing or broken table of another locale is logged and
  // that locale shows English.
  static Tables loadTables(const std::filesystem::path& directory);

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
  // The table of any locale (the language page shows each locale's own name); never null.
  std::shared_ptr<const Translations> translations(AppLocale locale) const;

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
  std::shared_ptr<const Translations> build(AppLocale locale, PluralRule cardinal) const;
  AppLocale makeCurrent(AppLocale locale, bool follow);

  Tables _tables;
  DeviceLocales _deviceLocales;

  mutable std::mutex _mutex;
  std::array<std::shared_ptr<const Translations>, kAppLocaleCount> _translations;
  AppLocale _current = kBaseLocale;
  bool _followsDevice = false;
  std::shared_ptr<const Translations> _handedOut;
  std::map<int, std::shared_ptr<Listener>> _listeners;
  int _nextListenerId = 1;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kestrow
