#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/shared_bytes.h"
#include "core/net/send/selected_sending_files_notifier.h"
#include "core/runtime/notifier.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// An application installed on the device, as the app picker lists it.
struct InstalledApp {
  std::string name;
  std::string packageName;
  std::optional<std::string> versionName;
  std::string apkPath;  // its package file, which is what gets sent
  SharedBytes icon;

  bool operator==(const InstalledApp&) const = default;
};

// Which applications the provider lists. The query only filters what it answered.
struct ApkProviderParam {
  std::string query;
  bool includeSystemApps = false;
  bool onlyAppsWithLaunchIntent = true;

  bool operator==(const ApkProviderParam&) const = default;
};

// The installed applications of the platform. Desktop systems have no such list: this build uses
// NoInstalledApps, which answers none.
class InstalledAppsProvider {
 public:
  virtual ~InstalledAppsProvider() = default;
  // Throws when the list cannot be read.
  virtual boost::asio::awaitable<std::vector<InstalledApp>> list(bool includeSystemApps,
                                                                 bool onlyAppsWithLaunchIntent) = 0;
};

class NoInstalledApps final : public InstalledAppsProvider {
 public:
  boost::asio::awaitable<std::vector<InstalledApp>> list(bool, bool) override {
    co_return std::vector<InstalledApp>{};
  }
};

// The applications that match `query` (trimmed; a blank query matches all): its text in the name,
// ignoring case, or in the package name; sorted by name.
std::vector<InstalledApp> filterApps(const std::vector<InstalledApp>& apps, std::string_view query);

// What the app picker page shows.
struct AppPickerState {
  ApkProviderParam param;
  // None while the list loads, and after a failed load (the page keeps its spinner).
  std::optional<std::vector<InstalledApp>> apps;

  bool operator==(const AppPickerState&) const = default;
};

// The flow of one app picker page: the filter and the two switches, the list for them, and the pick of
// one application. Lives on the core loop; a page starts from the initial parameters.
class AppPickerVm : public Notifier<AppPickerState> {
 public:
  AppPickerVm(boost::asio::any_io_executor executor, InstalledAppsProvider& provider,
              SelectedSendingFilesNotifier& selection, UiPort& ui);

  // Loads the list for the current switches.
  boost::asio::awaitable<void> load();
  void setQuery(std::string query);
  // Each toggles one switch and loads the list again.
  boost::asio::awaitable<void> toggleSystemApps();
  boost::asio::awaitable<void> toggleLaunchIntent();
  // Adds the application's package file to the selection and closes the page at once; the item joins
  // the selection when its conversion is done. A package file that cannot be read adds nothing.
  void pick(const InstalledApp& app);

 private:
  boost::asio::awaitable<void> reload(ApkProviderParam param);

  boost::asio::any_io_executor _executor;
  InstalledAppsProvider& _provider;
  SelectedSendingFilesNotifier& _selection;
  UiPort& _ui;
  std::vector<InstalledApp> _all;
  std::uint64_t _generation = 0;
};

}  // namespace kestrow
