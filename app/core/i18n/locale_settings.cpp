/*
 * Keeps one text-table source per locale and builds each locale's Translations on first request,
 * caching it under the mutex in a slot indexed by the enum value. Every change of locale goes
 * through makeCurrent. It records the locale and the follow flag and, only when the cached table
 * differs from the one last handed out, notifies listeners after unlocking. installPluralRules
 * replaces cached tables, so later readers get a rebuild.
 */
#include "core/i18n/locale_settings.h"

#include "core/i18n/app_locale_utils.h"
#include "core/i18n/posix_locales.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& localeSettingsLog() {
  return Logger::named("LocaleSettings");
}

// Relies on the enumerators running from 0 without gaps, in step with kAppLocaleCount.
std::size_t indexOf(AppLocale locale) {
  return static_cast<std::size_t>(locale);
}

}  // namespace

LocaleSettings::Tables LocaleSettings::loadTables(const std::filesystem::path& directory) {
  Tables tables;
  for (AppLocale locale : allAppLocales()) {
    const auto file = directory / (std::string(languageTag(locale)) + ".json");
    // English is loaded with no existence check and no catch, so any error from loading it
    // propagates out of loadTables.
    if (locale == kBaseLocale) {
      tables[locale] = std::make_shared<const TextTable>(TextTable::load(file));
      continue;
    }
    if (!std::filesystem::exists(file)) {
      localeSettingsLog().warning("No text table for " + std::string(languageTag(locale)) +
                                  ", showing English");
      continue;
    }
    try {
      tables[locale] = std::make_shared<const TextTable>(TextTable::load(file));
    } catch (const TextTableError& error) {
      // Only TextTableError is caught. The locale is then left out of the map and reads English.
      localeSettingsLog().warning("Unreadable text table, showing English", error.what());
    }
  }
  return tables;
}

std::shared_ptr<LocaleSettings> LocaleSettings::open(const std::filesystem::path& directory,
                                                     DeviceLocales deviceLocales) {
  Sources sources;
  for (AppLocale locale : allAppLocales()) {
    const auto file = directory / (std::string(languageTag(locale)) + ".json");
    if (locale == kBaseLocale) {
      sources[locale] =
          std::make_shared<const TextTableSource>(std::make_shared<const TextTable>(TextTable::load(file)));
    } else if (std::filesystem::exists(file)) {
      sources[locale] = std::make_shared<const TextTableSource>(file);
    } else {
      localeSettingsLog().warning("No text table for " + std::string(languageTag(locale)) +
                                  ", showing English");
    }
  }
  // Built with new because std::make_shared cannot reach the private constructor. The FromFiles
  // tag keeps that constructor apart from the public Tables one.
  return std::shared_ptr<LocaleSettings>(
      new LocaleSettings(std::move(sources), std::move(deviceLocales), FromFiles{}));
}

LocaleSettings::DeviceLocales LocaleSettings::defaultDeviceLocales() {
  return [] { return PosixLocales::preferredFromEnvironment(); };
}

namespace {

LocaleSettings::Sources sourcesOf(const LocaleSettings::Tables& tables) {
  LocaleSettings::Sources sources;
  for (const auto& [locale, table] : tables) {
    if (table) sources[locale] = std::make_shared<const TextTableSource>(table);
  }
  return sources;
}

}  // namespace

LocaleSettings::LocaleSettings(Tables tables, DeviceLocales deviceLocales)
    : LocaleSettings(sourcesOf(tables), std::move(deviceLocales), FromFiles{}) {}

LocaleSettings::LocaleSettings(Sources sources, DeviceLocales deviceLocales, FromFiles)
    : _sources(std::move(sources)), _deviceLocales(std::move(deviceLocales)) {
  const auto english = _sources.find(kBaseLocale);
  if (english != _sources.end() && english->second) _english = english->second->table();
  // Every Translations is built with this table as its fallback, so a settings object without it
  // is refused.
  if (!_english) throw TextTableError("The English text table is missing");
}

std::shared_ptr<const Translations> LocaleSettings::build(AppLocale locale) const {
  auto it = _sources.find(locale);
  std::shared_ptr<const TextTable> own = it == _sources.end() ? nullptr : it->second->table();
  // own is null when the locale has no source. The cardinal slot stays empty unless
  // installPluralRules filled it.
  return std::make_shared<const Translations>(locale, std::move(own), _english, _cardinals[indexOf(locale)]);
}

const std::shared_ptr<const Translations>& LocaleSettings::translationsLocked(AppLocale locale) const {
  // The reference points into the cached array, so callers copy it before the lock is released.
  auto& built = _translations[indexOf(locale)];
  if (!built) built = build(locale);
  return built;
}

AppLocale LocaleSettings::makeCurrent(AppLocale locale, bool follow) {
  std::vector<std::shared_ptr<Listener>> listeners;
  std::shared_ptr<const Translations> table;
  {
    std::lock_guard lock(_mutex);
    _current = locale;
    table = translationsLocked(locale);
    // The tables are compared by identity. Choosing the current locale again returns the same
    // cached object and notifies nobody, but the same locale after installPluralRules rebuilt its
    // table counts as a change.
    if (table != _handedOut) {
      _handedOut = table;
      // Copies are taken so the listeners run after unlocking, where they may call back into this
      // object or unsubscribe without deadlocking.
      for (auto& [id, listener] : _listeners) listeners.push_back(listener);
    }
    // The flag is set even when no listener is told, so calling setLocale on the current locale
    // still stops following the device.
    _followsDevice = follow;
  }
  for (auto& listener : listeners) (*listener)(locale, table);
  return locale;
}

AppLocale LocaleSettings::setLocale(AppLocale locale) {
  return makeCurrent(locale, false);
}

AppLocale LocaleSettings::setLocaleRaw(std::string_view tag) {
  return makeCurrent(AppLocaleUtils::parse(tag), false);
}

AppLocale LocaleSettings::useDeviceLocale() {
  const auto preferred = _deviceLocales ? _deviceLocales() : std::vector<PlatformLocale>{};
  return makeCurrent(AppLocaleUtils::findDeviceLocale(preferred), true);
}

void LocaleSettings::onDeviceLocalesChanged(const std::vector<PlatformLocale>& preferred) {
  if (!followsDevice()) return;
  if (preferred.empty()) {
    makeCurrent(kBaseLocale, true);
    return;
  }
  // A change goes through the tag form, as a stored choice does.
  makeCurrent(AppLocaleUtils::parse(preferred.front().canonicalized().languageTag()), true);
}

AppLocale LocaleSettings::currentLocale() const {
  std::lock_guard lock(_mutex);
  return _current;
}

bool LocaleSettings::followsDevice() const {
  std::lock_guard lock(_mutex);
  return _followsDevice;
}

std::shared_ptr<const Translations> LocaleSettings::currentTranslations() const {
  std::lock_guard lock(_mutex);
  return translationsLocked(_current);
}

std::shared_ptr<const Translations> LocaleSettings::translations(AppLocale locale) const {
  std::lock_guard lock(_mutex);
  return translationsLocked(locale);
}

std::string LocaleSettings::localeName(AppLocale locale) const {
  {
    std::lock_guard lock(_mutex);
    const auto& built = _translations[indexOf(locale)];
    if (built) return std::string(built->localeName());
  }
  // The lock is released before this point because translations() below takes it again. _sources
  // is only set at construction, so it is read here without the lock.
  const auto it = _sources.find(locale);
  if (it != _sources.end() && !it->second->isRead()) {
    if (auto name = it->second->localeName()) return *name;
  }
  // No plain name of its own (none, a link, an unreadable table): as the locale's table reads it.
  return std::string(translations(locale)->localeName());
}

void LocaleSettings::installPluralRules(AppLocale locale, PluralRule cardinal, PluralRule /*ordinal*/) {
  std::lock_guard lock(_mutex);
  _cardinals[indexOf(locale)] = std::move(cardinal);
  // A table already handed out stays as it is for its holders; the next reader gets the new rule.
  if (_translations[indexOf(locale)]) _translations[indexOf(locale)] = build(locale);
}

void LocaleSettings::initI18n() {
  for (AppLocale locale : allAppLocales()) {
    // The en and de slots stay empty, so their tables use the runtime's rule. If this runs before
    // any table is read, it rebuilds nothing.
    if (locale == AppLocale::en || locale == AppLocale::de) continue;
    installPluralRules(locale, &PluralRules::appCardinal, &PluralRules::appOrdinal);
  }
}

Subscription LocaleSettings::subscribe(Listener listener) {
  std::lock_guard lock(_mutex);
  const int id = _nextListenerId++;
  _listeners.emplace(id, std::make_shared<Listener>(std::move(listener)));
  // The callback holds only a weak reference to _alive, which dies with this object, so ending a
  // subscription after that does nothing instead of touching freed members.
  return Subscription([this, id, alive = std::weak_ptr<bool>(_alive)] {
    if (alive.lock()) {
      std::lock_guard lock(_mutex);
      _listeners.erase(id);
    }
  });
}

}  // namespace kestrow
