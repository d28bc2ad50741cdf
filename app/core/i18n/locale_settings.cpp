#include "core/i18n/locale_settings.h"

#include "core/i18n/app_locale_utils.h"
#include "core/i18n/posix_locales.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& log() {
  return Logger::named("LocaleSettings");
}

std::size_t indexOf(AppLocale locale) {
  return static_cast<std::size_t>(locale);
}

}  // namespace

LocaleSettings::Tables LocaleSettings::loadTables(const std::filesystem::path& directory) {
  Tables tables;
  for (AppLocale locale : allAppLocales()) {
    const auto file = directory / (std::string(languageTag(locale)) + ".json");
    if (locale == kBaseLocale) {
      tables[locale] = std::make_shared<const TextTable>(TextTable::load(file));
      continue;
    }
    if (!std::filesystem::exists(file)) {
      log().warning("No text table for " + std::string(languageTag(locale)) + ", showing English");
      continue;
    }
    try {
      tables[locale] = std::make_shared<const TextTable>(TextTable::load(file));
    } catch (const TextTableError& error) {
      log().warning("Unreadable text table, showing English", error.what());
    }
  }
  return tables;
}

LocaleSettings::DeviceLocales LocaleSettings::defaultDeviceLocales() {
  return [] { return PosixLocales::preferredFromEnvironment(); };
}

LocaleSettings::LocaleSettings(Tables tables, DeviceLocales deviceLocales)
    : _tables(std::move(tables)), _deviceLocales(std::move(deviceLocales)) {
  if (!_tables.count(kBaseLocale) || !_tables.at(kBaseLocale)) {
    throw TextTableError("The English text table is missing");
  }
  for (AppLocale locale : allAppLocales()) _translations[indexOf(locale)] = build(locale, {});
}

std::shared_ptr<const Translations> LocaleSettings::build(AppLocale locale, PluralRule cardinal) const {
  auto it = _tables.find(locale);
  std::shared_ptr<const TextTable> own = it == _tables.end() ? nullptr : it->second;
  return std::make_shared<const Translations>(locale, std::move(own), _tables.at(kBaseLocale),
                                              std::move(cardinal));
}

AppLocale LocaleSettings::makeCurrent(AppLocale locale, bool follow) {
  std::vector<std::shared_ptr<Listener>> listeners;
  std::shared_ptr<const Translations> table;
  {
    std::lock_guard lock(_mutex);
    _current = locale;
    table = _translations[indexOf(locale)];
    if (table != _handedOut) {
      _handedOut = table;
      for (auto& [id, listener] : _listeners) listeners.push_back(listener);
    }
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
  return _translations[indexOf(_current)];
}

std::shared_ptr<const Translations> LocaleSettings::translations(AppLocale locale) const {
  std::lock_guard lock(_mutex);
  return _translations[indexOf(locale)];
}

void LocaleSettings::installPluralRules(AppLocale locale, PluralRule cardinal, PluralRule /*ordinal*/) {
  auto rebuilt = build(locale, std::move(cardinal));
  std::lock_guard lock(_mutex);
  _translations[indexOf(locale)] = std::move(rebuilt);
}

void LocaleSettings::initI18n() {
  for (AppLocale locale : allAppLocales()) {
    if (locale == AppLocale::en || locale == AppLocale::de) continue;
    installPluralRules(locale, &PluralRules::appCardinal, &PluralRules::appOrdinal);
  }
}

Subscription LocaleSettings::subscribe(Listener listener) {
  std::lock_guard lock(_mutex);
  const int id = _nextListenerId++;
  _listeners.emplace(id, std::make_shared<Listener>(std::move(listener)));
  return Subscription([this, id, alive = std::weak_ptr<bool>(_alive)] {
    if (alive.lock()) {
      std::lock_guard lock(_mutex);
      _listeners.erase(id);
    }
  });
}

}  // namespace kestrow
