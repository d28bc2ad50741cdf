/*
 * Opens the settings store at start and serves typed settings from it. initialize picks the
 * portable or the user preference file, reads and migrates its version, and attaches the
 * credential store so that secret keys leave the preference file. It then fills the first-start
 * values (device id, token, alias, TLS identity, colour mode) and records the result as the good
 * copy. Getters fall back to defaults when a key is missing, and setters write through
 * Preferences. Lists are stored as one JSON text per record, and the histories reuse the texts of
 * unchanged entries through a per-key cache.
 */
#include "core/persistence/persistence_service.h"

#include <fmt/format.h>

#include <stdexcept>
#include <utility>

#include "core/model/bounded_json.h"
#include "core/net/security/tls_identity.h"
#include "core/persistence/file_credential_store.h"
#include "core/persistence/preference_keys.h"
#include "core/persistence/shared_preferences_file.h"
#include "core/persistence/storage_manager.h"
#include "core/runtime/logger.h"
#include "core/util/uuid.h"

namespace kestrow {
namespace {

namespace Keys = PreferenceKeys;

const Logger& persistenceServiceLogger() {
  return Logger::named("PersistenceService");
}

// Gives the member name as it appears in the backing file: Preferences::storePrefix followed by
// the key.
std::string prefixed(const char* key) {
  return std::string(Preferences::storePrefix) + key;
}

// The store's version; none for a store without one (a fresh store). A version entry that is not an
// integer (edited by hand, or damaged) is logged and replaced by the current version: the settings
// around it are still the user's, and the migrations only ever raise the number.
std::optional<std::int64_t> readVersion(SharedPreferencesFile& backing) {
  const auto all = backing.getAll();
  const auto it = all.find(prefixed(Keys::version));
  // An integer entry is returned as is; no value and no member means a fresh store; a member that
  // is present but not an integer falls through to the repair below.
  if (it != all.end()) {
    if (const auto* version = std::get_if<std::int64_t>(&it->second)) return *version;
  } else if (!backing.hasMember(prefixed(Keys::version))) {
    return std::nullopt;
  }
  // At most 80 characters of the raw entry go into the log.
  persistenceServiceLogger().warning(
      fmt::format("The preference file {} has a version entry that is not an integer ({}); it is set to {} "
                  "and the other settings are kept.",
                  backing.file().string(), backing.memberText(prefixed(Keys::version)).substr(0, 80),
                  PersistenceService::storeVersion));
  // The version is written back so that later starts read an integer; the returned value equals
  // storeVersion, so initialize runs no migration.
  backing.setValue(prefixed(Keys::version), PersistenceService::storeVersion);
  return PersistenceService::storeVersion;
}

// Older versions also switched the file manager's context-menu entry on here (unless portable);
// this build has no such entry, so only the version moves.
void migrate2(PreferenceBackingStore& backing) {
  persistenceServiceLogger().info("Migrating to version 2");
  backing.setValue(prefixed(Keys::version), std::int64_t{2});
}

// Only version 1 has a step. Stores at 2 or 3 keep their number: later versions added no step.
void runMigrations(PreferenceBackingStore& backing, std::int64_t version) {
  if (version == 1) migrate2(backing);
}

}  // namespace

PersistenceService::PersistenceService(std::shared_ptr<Preferences> prefs,
                                       std::shared_ptr<TextTablePort> texts, bool portable, bool isFreshStore)
    : _prefs(std::move(prefs)), _texts(std::move(texts)), _portable(portable), _isFreshStore(isFreshStore) {}

std::shared_ptr<PersistenceService> PersistenceService::initialize(PersistenceOptions options) {
  // The text tables are required: step 6 sets their locale, and step 8 builds the alias from them.
  if (!options.texts) throw std::invalid_argument("PersistenceService needs the text tables");

  // 1. The portable file beside the executable replaces the user's store for the whole run.
  const auto portableFile = options.paths.executableDir / StoragePaths::portableFileName;
  std::error_code ec;
  // With an error code, exists returns false on failure, so a portable file that cannot be checked
  // leaves the user's store in use.
  const bool portable = std::filesystem::exists(portableFile, ec);
  std::shared_ptr<SharedPreferencesFile> backing;
  if (portable) {
    persistenceServiceLogger().info("Using portable settings.");
    backing = std::make_shared<SharedPreferencesFile>(portableFile, /*beautify=*/true, *options.clock);
  } else {
    backing =
        std::make_shared<SharedPreferencesFile>(options.paths.configDir / StoragePaths::preferenceFileName,
                                                /*beautify=*/false, *options.clock);
  }

  // Secrets moved out of the preference file stay out of its copies.
  std::set<std::string> secretMembers;
  for (const auto& key : Keys::secretKeys()) secretMembers.insert(prefixed(key.c_str()));
  // The names carry the store prefix, since that is how members are named in the file.
  backing->keepOutOfCopies(std::move(secretMembers));

  // 2-3. Version and migrations, straight on the backing store.
  const auto version = readVersion(*backing);
  persistenceServiceLogger().info("Existing version: " +
                                  (version ? std::to_string(*version) : std::string("null")));
  bool fresh = false;
  // A fresh store gets the current version at once; `fresh` later quiets the warning about a
  // missing TLS identity.
  if (!version) {
    backing->setValue(prefixed(Keys::version), storeVersion);
    fresh = true;
  } else if (*version < storeVersion) {
    // A store newer than storeVersion is left untouched.
    runMigrations(*backing, *version);
  }

  // 4-5. The front-end, and secrets out of the preference store.
  auto credentials = options.credentials;
  // A store passed in the options, such as an in-memory one, takes the place of the file in the
  // data directory.
  if (!credentials) {
    credentials = std::make_shared<FileCredentialStore>(options.paths.dataDir / FileCredentialStore::fileName,
                                                        *options.clock);
  }
  auto prefs = std::make_shared<Preferences>(backing, credentials, Keys::secretKeys());
  prefs->open();
  prefs->moveSecretsToCredentialStore();

  // The service is made before the first-start values, because the alias in step 8 is generated
  // through it.
  auto service = std::make_shared<PersistenceService>(prefs, options.texts, portable, fresh);

  // 6. Text tables.
  if (auto tag = prefs->getString(Keys::locale)) {
    // A stored tag is applied as is; without one, the device's locale is used.
    options.texts->setLocaleRaw(*tag);
  } else {
    options.texts->useDeviceLocale();
  }

  // 7-9. First-start values, the device's id among them.
  StorageManager(prefs).getStoredUUID();
  // Each value is written only when its key is missing, so every later start keeps the token and
  // alias made by the first.
  if (!prefs->containsKey(Keys::showToken)) prefs->setString(Keys::showToken, Uuid::v4());
  if (!prefs->containsKey(Keys::alias)) prefs->setString(Keys::alias, service->generateRandomAlias());
  if (!prefs->containsKey(Keys::securityContext)) {
    // A fresh store is expected to lack an identity; an older one has lost it, for instance
    // through a recovered credential file.
    if (!fresh) {
      persistenceServiceLogger().warning(
          "The store has no TLS identity; a new one is made, and peers that kept this device as a "
          "favourite will not recognise it until they add it again.");
    }
    // A generator given in the options is used in place of generateSecurityContext with the
    // options' clock.
    const auto identity = options.generateSecurityContext ? options.generateSecurityContext()
                                                          : generateSecurityContext(*options.clock);
    prefs->setString(Keys::securityContext, toJson(identity).dump());
  }

  // 10. Colour mode: `system` needs the system colours.
  const auto color = prefs->getString(Keys::color);
  const auto mode = color ? colorModeFromName(*color) : std::nullopt;
  // A missing or unknown colour name, or `system` on a platform without dynamic colours, is
  // replaced by `drovik`.
  if (!mode || (*mode == ColorMode::system && !options.supportsDynamicColors)) {
    prefs->setString(Keys::color, colorModeName(ColorMode::drovik));
  }

  // 11. Older stores kept the log-in item as a setting; hand it to the system once. The keys go only
  // when the log-in item was written: no screen of this build can set the choice again, so a start
  // that could not write it leaves the choice for the next one.
  if (prefs->getBool(Keys::launchAtStartup) == true) {
    persistenceServiceLogger().info("Enable auto start on legacy settings");
    const bool hidden = prefs->getBool(Keys::autoStartLaunchMinimized).value_or(false);
    // With no enableAutoStart callback the legacy keys stay, just as after a failed attempt.
    if (options.enableAutoStart && options.enableAutoStart(hidden)) {
      prefs->remove(Keys::launchAtStartup);
      prefs->remove(Keys::autoStartLaunchMinimized);
    } else {
      persistenceServiceLogger().warning(
          "The log-in item could not be switched on; the setting is kept and tried again at the next start");
    }
  }

  // What this start wrote (above all the device's id, which peers and the backend know this device
  // by) is in the copy a damaged file is recovered from, not only what it read.
  backing->keepCurrentAsGoodCopy();
  return service;
}

std::string PersistenceService::getShowToken() const {
  auto token = _prefs->getString(Keys::showToken);
  // initialize makes the token whenever it is missing, so this call throws rather than make one
  // here.
  if (!token) throw std::runtime_error("The show token is missing");
  return *token;
}

std::string PersistenceService::getAlias() {
  // Without a stored alias, a fresh random one is returned on each call and is not stored.
  if (auto alias = _prefs->getString(Keys::alias)) return *alias;
  return generateRandomAlias();
}

ThemeMode PersistenceService::getTheme() const {
  const auto name = _prefs->getString(Keys::theme);
  // A missing or unknown name reads as system, here and in getColorMode.
  return name ? themeModeFromName(*name).value_or(ThemeMode::system) : ThemeMode::system;
}

ColorMode PersistenceService::getColorMode() const {
  const auto name = _prefs->getString(Keys::color);
  return name ? colorModeFromName(*name).value_or(ColorMode::system) : ColorMode::system;
}

std::optional<AppLocale> PersistenceService::getLocale() const {
  const auto tag = _prefs->getString(Keys::locale);
  // Only a tag that matches a locale exactly gives one; any other tag reads as none.
  return tag ? appLocaleForExactTag(*tag) : std::nullopt;
}

std::int64_t PersistenceService::getPort() const {
  // The settings below fall back to the defaults shown when their key is missing.
  return _prefs->getInt(Keys::port).value_or(defaultPort);
}
std::string PersistenceService::getMulticastGroup() const {
  return _prefs->getString(Keys::multicastGroup).value_or(defaultMulticastGroup);
}
std::optional<std::string> PersistenceService::getDestination() const {
  return _prefs->getString(Keys::destination);
}
// Unset switches read as on for gallery, history, https, window placement and animations, and as
// off for the others.
bool PersistenceService::isSaveToGallery() const {
  return _prefs->getBool(Keys::saveToGallery).value_or(true);
}
bool PersistenceService::isSaveToHistory() const {
  return _prefs->getBool(Keys::saveToHistory).value_or(true);
}
bool PersistenceService::isQuickSave() const {
  return _prefs->getBool(Keys::quickSave).value_or(false);
}
std::optional<std::string> PersistenceService::getReceivePin() const {
  return _prefs->getString(Keys::receivePin);
}
bool PersistenceService::isOpenPin() const {
  return _prefs->getBool(Keys::openPin).value_or(false);
}
bool PersistenceService::isShowPwd() const {
  return _prefs->getBool(Keys::showPwd).value_or(false);
}
bool PersistenceService::isAutoFinish() const {
  return _prefs->getBool(Keys::autoFinish).value_or(false);
}
bool PersistenceService::isMinimizeToTray() const {
  return _prefs->getBool(Keys::minimizeToTray).value_or(false);
}
bool PersistenceService::isHttps() const {
  return _prefs->getBool(Keys::https).value_or(true);
}
SendMode PersistenceService::getSendMode() const {
  const auto name = _prefs->getString(Keys::sendMode);
  // An unknown send mode name reads as single.
  return name ? enumFromNameOr(*name, SendMode::single) : SendMode::single;
}
bool PersistenceService::getSaveWindowPlacement() const {
  return _prefs->getBool(Keys::saveWindowPlacement).value_or(true);
}
bool PersistenceService::getEnableAnimations() const {
  return _prefs->getBool(Keys::enableAnimations).value_or(true);
}
std::optional<DeviceType> PersistenceService::getDeviceType() const {
  const auto name = _prefs->getString(Keys::deviceType);
  // A missing or unknown device type reads as none.
  return name ? enumFromName<DeviceType>(*name) : std::nullopt;
}
std::optional<std::string> PersistenceService::getDeviceModel() const {
  return _prefs->getString(Keys::deviceModel);
}
bool PersistenceService::getShareViaLinkAutoAccept() const {
  return _prefs->getBool(Keys::shareViaLinkAutoAccept).value_or(false);
}
std::int64_t PersistenceService::getDiscoveryTimeout() const {
  return _prefs->getInt(Keys::discoveryTimeout).value_or(defaultDiscoveryTimeout);
}

void PersistenceService::setAlias(const std::string& alias) {
  _prefs->setString(Keys::alias, alias);
}
void PersistenceService::setTheme(ThemeMode mode) {
  _prefs->setString(Keys::theme, themeModeName(mode));
}
void PersistenceService::setColorMode(ColorMode mode) {
  _prefs->setString(Keys::color, colorModeName(mode));
}
void PersistenceService::setLocale(std::optional<AppLocale> locale) {
  // No locale removes the key, so the next start follows the device's locale.
  if (locale) {
    _prefs->setString(Keys::locale, std::string(languageTag(*locale)));
  } else {
    _prefs->remove(Keys::locale);
  }
}
void PersistenceService::setPort(std::int64_t port) {
  _prefs->setInt(Keys::port, port);
}
void PersistenceService::setQuickSave(bool value) {
  _prefs->setBool(Keys::quickSave, value);
}
void PersistenceService::setReceivePin(const std::optional<std::string>& pin) {
  // No PIN removes the key rather than storing an empty one.
  if (pin) {
    _prefs->setString(Keys::receivePin, *pin);
  } else {
    _prefs->remove(Keys::receivePin);
  }
}
void PersistenceService::setOpenPin(bool value) {
  _prefs->setBool(Keys::openPin, value);
}
void PersistenceService::setShowPwd(bool value) {
  _prefs->setBool(Keys::showPwd, value);
}
void PersistenceService::setAutoFinish(bool value) {
  _prefs->setBool(Keys::autoFinish, value);
}

void PersistenceService::setSendMode(SendMode mode) {
  _prefs->setString(Keys::sendMode, std::string(enumName(mode)));
}

StoredSecurityContext PersistenceService::getSecurityContext() const {
  const auto text = _prefs->getString(Keys::securityContext);
  // Only initialize makes an identity; a missing one here throws.
  if (!text) throw std::runtime_error("The TLS identity is missing");
  return fromJson<StoredSecurityContext>(readBoundedJson(*text));
}

template <class T>
std::vector<T> PersistenceService::readList(const char* key) const {
  std::vector<T> records;
  for (const auto& text : _prefs->getStringList(key).value_or(std::vector<std::string>{})) {
    // A record that fails to decode is logged and left out, so one damaged entry does not cost the
    // rest of the list.
    try {
      records.push_back(fromJson<T>(readBoundedJson(text)));
    } catch (const std::exception& e) {
      persistenceServiceLogger().warning(fmt::format("Left out an entry of {} that cannot be read", key),
                                         e.what());
    }
  }
  return records;
}

template <class T>
void PersistenceService::writeList(const char* key, const std::vector<T>& records) {
  std::vector<std::string> texts;
  texts.reserve(records.size());
  // Each record becomes one JSON text, in the list's order.
  for (const auto& record : records) texts.push_back(toJsonText(record));
  _prefs->setStringList(key, std::move(texts));
}

void PersistenceService::writeHistory(const char* key, const std::vector<ReceiveHistoryEntry>& entries) {
  // The cache for this key maps each entry id to the entry's hash, its position in the last
  // written list and the hash of its stored text.
  EncodedList& last = _encodedHistories[key];
  // First the entries not written before are encoded (an encoding that fails leaves everything as
  // it was), then the list is put together from the stored texts, moved, not copied.
  struct Part {
    const ReceiveHistoryEntry* entry = nullptr;
    std::size_t hash = 0;
    // Set when the cached hash matches, so the text from the last write may be reused.
    std::optional<EncodedEntry> stored;
    std::string encoded;
  };
  std::vector<Part> parts;
  parts.reserve(entries.size());
  for (const auto& entry : entries) {
    // Messages are never stored in a history.
    if (entry.isMessage) continue;
    Part part{.entry = &entry, .hash = hashOf(entry)};
    // extract takes the id out of the old cache, so a second entry with the same id is encoded
    // anew rather than reusing the first one's text.
    if (auto node = last.extract(entry.id); !node.empty() && node.mapped().hash == part.hash) {
      part.stored = node.mapped();
    } else {
      part.encoded = toJsonText(entry);
    }
    parts.push_back(std::move(part));
  }
  // The stored texts are taken out of the preferences so that unchanged ones can be moved into the
  // new list.
  std::vector<std::string> stored = _prefs->takeStringList(key);
  const std::hash<std::string> textHash;
  std::vector<std::string> texts;
  texts.reserve(parts.size());
  EncodedList next;
  for (auto& part : parts) {
    const auto* found =
        part.stored && part.stored->position < stored.size() ? &stored[part.stored->position] : nullptr;
    // A cached text is reused only when it is still at its recorded position with the same hash.
    // Example: entries A and B were stored at 0 and 1; with a new entry put first, A's text is
    // moved from stored[0] to position 1 of the new list.
    if (found && textHash(*found) == part.stored->textHash) {
      texts.push_back(std::move(stored[part.stored->position]));
    } else if (part.stored) {
      // The stored list changed behind this cache; the entry encoded before without fault.
      texts.push_back(toJsonText(*part.entry));
    } else {
      texts.push_back(std::move(part.encoded));
    }
    // Positions are recorded in the new list, which is what the next call will find stored.
    next.emplace(part.entry->id, EncodedEntry{part.hash, texts.size() - 1, textHash(texts.back())});
  }
  // Ids missing from this list drop out of the cache, since `next` holds only the current entries.
  last = std::move(next);
  _prefs->setStringList(key, std::move(texts));
}

namespace {

std::vector<ReceiveHistoryEntry> withoutMessages(std::vector<ReceiveHistoryEntry> entries) {
  std::erase_if(entries, [](const ReceiveHistoryEntry& e) { return e.isMessage; });
  return entries;
}

}  // namespace

std::vector<FavoriteDevice> PersistenceService::getFavorites() const {
  return readList<FavoriteDevice>(Keys::favorites);
}
// Favourites are rewritten whole, one JSON text per favourite.
void PersistenceService::setFavorites(const std::vector<FavoriteDevice>& favorites) {
  writeList(Keys::favorites, favorites);
}
std::vector<ReceiveHistoryEntry> PersistenceService::getReceiveHistory() const {
  // Messages are filtered out on reading as well as on writing.
  return withoutMessages(readList<ReceiveHistoryEntry>(Keys::receiveHistory));
}
void PersistenceService::setReceiveHistory(const std::vector<ReceiveHistoryEntry>& entries) {
  // Histories go through writeHistory, which reuses the texts of unchanged entries.
  writeHistory(Keys::receiveHistory, entries);
}
std::vector<ReceiveHistoryEntry> PersistenceService::getSendHistory() const {
  return withoutMessages(readList<ReceiveHistoryEntry>(Keys::sendHistory));
}
void PersistenceService::setSendHistory(const std::vector<ReceiveHistoryEntry>& entries) {
  writeHistory(Keys::sendHistory, entries);
}

std::optional<UserInfoBean> PersistenceService::getUserInfo() const {
  auto text = _prefs->getString(Keys::userInfo);
  if (!text) return std::nullopt;
  const auto json = tryReadBoundedJson(*text);
  // A stored user that is not JSON throws rather than reading as no user.
  if (!json) throw std::invalid_argument("The stored user is not JSON");
  return UserInfoBean::fromJson(*json);
}

void PersistenceService::setUserInfo(const std::optional<UserInfoBean>& user) {
  if (user) {
    // The user is stored as compact JSON text; no user removes the key.
    _prefs->setString(Keys::userInfo, user->toJson().dump());
  } else {
    _prefs->remove(Keys::userInfo);
  }
}

std::optional<WindowDimensions> PersistenceService::getWindowLastDimensions() const {
  const auto x = _prefs->getDouble(Keys::windowOffsetX);
  const auto y = _prefs->getDouble(Keys::windowOffsetY);
  const auto width = _prefs->getDouble(Keys::windowWidth);
  const auto height = _prefs->getDouble(Keys::windowHeight);
  // All four values must be present; any one missing gives none rather than a partial placement.
  if (!x || !y || !width || !height) return std::nullopt;
  return WindowDimensions{{*x, *y}, {*width, *height}};
}

void PersistenceService::setWindowOffsetX(double value) {
  _prefs->setDouble(Keys::windowOffsetX, value);
}
void PersistenceService::setWindowOffsetY(double value) {
  _prefs->setDouble(Keys::windowOffsetY, value);
}
void PersistenceService::setWindowWidth(double value) {
  _prefs->setDouble(Keys::windowWidth, value);
}
void PersistenceService::setWindowHeight(double value) {
  _prefs->setDouble(Keys::windowHeight, value);
}

std::string PersistenceService::generateRandomAlias() {
  const auto adjectives = _texts->aliasAdjectives();
  const auto fruits = _texts->aliasFruits();
  // Example: with 12 adjectives, the first draw is uniform over indices 0 to 11; the two words
  // drawn are then joined by the locale's combination template.
  if (adjectives.empty() || fruits.empty()) throw std::runtime_error("The alias word lists are empty");
  std::uniform_int_distribution<std::size_t> pickAdjective(0, adjectives.size() - 1);
  std::uniform_int_distribution<std::size_t> pickFruit(0, fruits.size() - 1);
  const auto& adjective = adjectives[pickAdjective(_random)];
  const auto& fruit = fruits[pickFruit(_random)];
  return _texts->aliasCombination(adjective, fruit);
}

}  // namespace kestrow
