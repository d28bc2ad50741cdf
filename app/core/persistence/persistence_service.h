#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/i18n/app_locale.h"
#include "core/model/device_type.h"
#include "core/model/send_mode.h"
#include "core/model/stored_security_context.h"
#include "core/persistence/color_mode.h"
#include "core/persistence/credential_store.h"
#include "core/persistence/favorite_device.h"
#include "core/persistence/preferences.h"
#include "core/persistence/receive_history_entry.h"
#include "core/persistence/storage_paths.h"
#include "core/persistence/text_table_port.h"
#include "core/persistence/user_info_bean.h"
#include "core/persistence/window_dimensions.h"
#include "core/runtime/clock.h"

namespace kestrow {

// What `PersistenceService::initialize` is given.
struct PersistenceOptions {
  StoragePaths paths;
  // The secrets' home; none opens the credential file in `paths.dataDir` (a damaged one is kept aside
  // and recovered from its last good copy, so the identity is not silently replaced).
  std::shared_ptr<CredentialStore> credentials;
  std::shared_ptr<TextTablePort> texts;
  // True when the system colours could be read; without them `ColorMode::system` is not allowed.
  bool supportsDynamicColors = false;
  // Switches the log-in item on (true: start hidden); false when it could not. Used once, for stores
  // of older versions; without it their choice stays stored for a start that has it.
  std::function<bool(bool startHidden)> enableAutoStart;
  // Makes the first-start TLS identity; none generates a real one.
  std::function<StoredSecurityContext()> generateSecurityContext;
  const Clock* clock = &Clock::system();
};

// The single access point to everything kept between runs: every setting, the TLS identity, the
// favourites and histories, the window placement, the logged-in user and the store's own version.
// Created once at start-up by `initialize`; lives as long as the process, on the core loop.
//
// Every setter completes only after its value is stored and throws when the store fails, leaving
// the old value in place.
class PersistenceService {
 public:
  static constexpr std::int64_t storeVersion = 4;
  static constexpr std::int64_t defaultPort = 7826;
  static constexpr const char* defaultMulticastGroup = "224.0.0.131";
  static constexpr std::int64_t defaultDiscoveryTimeout = 500;

  // Opens the store (portable "settings.json" beside the executable when it exists), migrates it,
  // moves secrets to the credential store and writes the first-start values. A damaged preference or
  // credential file is kept aside and recovered, with a log line naming it and why; this throws only
  // when a store cannot be opened at all.
  static std::shared_ptr<PersistenceService> initialize(PersistenceOptions options);

  bool isFreshStore() const { return _isFreshStore; }
  bool isPortableMode() const { return _portable; }
  // The opened front-end, shared with StorageManager and PersistenceController.
  const std::shared_ptr<Preferences>& preferences() const { return _prefs; }

  // Throws when missing; `initialize` always writes it first.
  std::string getShowToken() const;
  // A missing alias answers a new random one without storing it.
  std::string getAlias();
  ThemeMode getTheme() const;
  ColorMode getColorMode() const;
  // The locale whose language tag is stored; none means following the device.
  std::optional<AppLocale> getLocale() const;
  std::int64_t getPort() const;
  std::string getMulticastGroup() const;
  std::optional<std::string> getDestination() const;
  bool isSaveToGallery() const;
  bool isSaveToHistory() const;
  bool isQuickSave() const;
  std::optional<std::string> getReceivePin() const;
  bool isOpenPin() const;
  bool isShowPwd() const;
  bool isAutoFinish() const;
  bool isMinimizeToTray() const;
  bool isHttps() const;
  SendMode getSendMode() const;
  bool getSaveWindowPlacement() const;
  bool getEnableAnimations() const;
  std::optional<DeviceType> getDeviceType() const;
  std::optional<std::string> getDeviceModel() const;
  bool getShareViaLinkAutoAccept() const;
  std::int64_t getDiscoveryTimeout() const;

  void setAlias(const std::string& alias);
  void setTheme(ThemeMode mode);
  void setColorMode(ColorMode mode);
  // None removes the stored locale (follow the device).
  void setLocale(std::optional<AppLocale> locale);
  void setPort(std::int64_t port);
  void setQuickSave(bool value);
  // None removes the PIN.
  void setReceivePin(const std::optional<std::string>& pin);
  void setOpenPin(bool value);
  void setShowPwd(bool value);
  void setAutoFinish(bool value);
  void setSendMode(SendMode mode);

  // Throws when missing (`initialize` always writes it) or not a stored identity.
  StoredSecurityContext getSecurityContext() const;

  // The stored lists; a text that is not a record of its kind is left out with a warning. The
  // histories never hold message entries: they are left out when read and when written.
  std::vector<FavoriteDevice> getFavorites() const;
  void setFavorites(const std::vector<FavoriteDevice>& favorites);
  std::vector<ReceiveHistoryEntry> getReceiveHistory() const;
  void setReceiveHistory(const std::vector<ReceiveHistoryEntry>& entries);
  std::vector<ReceiveHistoryEntry> getSendHistory() const;
  void setSendHistory(const std::vector<ReceiveHistoryEntry>& entries);

  // None when nobody is logged in; throws when the stored text is not a user record.
  std::optional<UserInfoBean> getUserInfo() const;
  void setUserInfo(const std::optional<UserInfoBean>& user);

  // A placement only when all four values are stored.
  std::optional<WindowDimensions> getWindowLastDimensions() const;
  void setWindowOffsetX(double value);
  void setWindowOffsetY(double value);
  void setWindowWidth(double value);
  void setWindowHeight(double value);

  // An adjective and a fruit of the current locale's word lists, chosen at random.
  std::string generateRandomAlias();

  PersistenceService(std::shared_ptr<Preferences> prefs, std::shared_ptr<TextTablePort> texts, bool portable,
                     bool isFreshStore);

 private:
  template <class T>
  std::vector<T> readList(const char* key) const;
  template <class T>
  void writeList(const char* key, const std::vector<T>& records);
  void writeHistory(const char* key, const std::vector<ReceiveHistoryEntry>& entries);

  // Where the text of each history entry last written stands in the stored list, with a hash of the
  // entry it was encoded from, by key and entry id: a history is stored whole after every burst of
  // additions, and only the new entries need encoding then. The texts themselves are held once, by
  // the preference store.
  struct EncodedEntry {
    std::size_t hash = 0;
    std::size_t position = 0;
    std::size_t textHash = 0;  // a text found there that differs was written by someone else
  };
  using EncodedList = std::unordered_multimap<std::string, EncodedEntry>;
  std::map<std::string, EncodedList, std::less<>> _encodedHistories;

  std::shared_ptr<Preferences> _prefs;
  std::shared_ptr<TextTablePort> _texts;
  bool _portable;
  bool _isFreshStore;
  // Aliases need no unpredictability; tokens and keys use OpenSSL's generator instead.
  std::mt19937 _random{std::random_device{}()};
};

}  // namespace kestrow
