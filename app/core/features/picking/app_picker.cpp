/*
 * Filters installed applications by a query and drives the app picker page's state. reload first
 * publishes the new switches with no list, then asks the provider; only if no later reload has
 * started meanwhile does it keep the full answer in _all and publish it filtered by the query
 * current at that moment. setQuery filters _all again without asking the provider, and each toggle
 * flips one switch and reloads. pick hands the package file to the send selection in a detached
 * coroutine and closes the page without waiting for it.
 */
#include "core/features/picking/app_picker.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <cctype>
#include <filesystem>

#include "core/features/picking/picking_routes.h"
#include "core/net/files/cross_file_converters.h"
#include "core/runtime/await.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& appPickerLog() {
  return Logger::named("ApkPickerPage");
}

// Casting to unsigned char keeps std::tolower defined for bytes above 127; the folding follows the
// C locale, so under the default one only ASCII letters change.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Returns a view into `text`, so the caller's string must outlive the result.
std::string_view trim(std::string_view text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// The name is matched without case, the package name with case, both on the trimmed query: "  Cam
// " matches the names "Camera" and "Webcam" but not the package "com.example.camera". The stable
// sort compares bytes, so names with capitals come before lowercase ones, and equal names keep the
// provider's order.
std::vector<InstalledApp> filterApps(const std::vector<InstalledApp>& apps, std::string_view query) {
  const std::string_view wanted = trim(query);
  const std::string wantedLower = lower(wanted);
  std::vector<InstalledApp> out;
  for (const auto& app : apps) {
    if (wanted.empty() || lower(app.name).find(wantedLower) != std::string::npos ||
        app.packageName.find(wanted) != std::string::npos) {
      out.push_back(app);
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const InstalledApp& a, const InstalledApp& b) { return a.name < b.name; });
  return out;
}

AppPickerVm::AppPickerVm(boost::asio::any_io_executor executor, InstalledAppsProvider& provider,
                         SelectedSendingFilesNotifier& selection, UiPort& ui)
    : _executor(std::move(executor)), _provider(provider), _selection(selection), _ui(ui) {}

boost::asio::awaitable<void> AppPickerVm::load() {
  KESTROW_AWAIT(reload(state()->param));
}

void AppPickerVm::setQuery(std::string query) {
  AppPickerState next = *state();
  next.param.query = std::move(query);
  // While a load runs there is no list to filter; the query is still kept in param, and reload
  // filters by it once the answer arrives.
  if (next.apps) next.apps = filterApps(_all, next.param.query);
  setState(std::move(next));
}

boost::asio::awaitable<void> AppPickerVm::toggleSystemApps() {
  ApkProviderParam param = state()->param;
  param.includeSystemApps = !param.includeSystemApps;
  KESTROW_AWAIT(reload(param));
}

boost::asio::awaitable<void> AppPickerVm::toggleLaunchIntent() {
  ApkProviderParam param = state()->param;
  param.onlyAppsWithLaunchIntent = !param.onlyAppsWithLaunchIntent;
  KESTROW_AWAIT(reload(param));
}

boost::asio::awaitable<void> AppPickerVm::reload(ApkProviderParam param) {
  // A later load replaces the answer of one still running.
  const auto generation = ++_generation;
  // Clearing the list here makes the page show its spinner until the answer for these switches
  // arrives.
  setState(AppPickerState{param, std::nullopt});
  std::optional<std::vector<InstalledApp>> loaded;
  try {
    auto listed = _provider.list(param.includeSystemApps, param.onlyAppsWithLaunchIntent);
    loaded = co_await std::move(listed);
  } catch (const std::exception& e) {
    appPickerLog().warning("Failed to list the installed applications", e.what());
  }
  // A stale or failed load changes nothing: _all keeps the previous answer, and the state keeps
  // the empty list set above.
  if (generation != _generation || !loaded) co_return;
  _all = std::move(*loaded);
  // The state is read again after the wait, so a query typed during the load is the one applied.
  AppPickerState next = *state();
  next.apps = filterApps(_all, next.param.query);
  setState(std::move(next));
}

void AppPickerVm::pick(const InstalledApp& app) {
  // The item is named after the application, e.g. "Camera" becomes "Camera.apk".
  PickedFile picked{app.apkPath, app.name + ".apk", std::nullopt};
  boost::asio::co_spawn(
      _executor,
      [&selection = _selection, picked]() -> boost::asio::awaitable<void> {
        AddFilesAction<PickedFile> action{{picked}, CrossFileConverters::convertPickedFile};
        auto added = selection.dispatch(std::move(action));
        co_await std::move(added);
      },
      [](std::exception_ptr error) {
        if (!error) return;
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          appPickerLog().warning("Failed to add the application", e.what());
        }
      });
  // The page closes before the conversion ends, so the item may join the selection after the page
  // is gone.
  _ui.closePage(pickingRoutes::apkPickerPage);
}

}  // namespace kestrow
