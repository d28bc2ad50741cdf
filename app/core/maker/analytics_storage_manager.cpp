/*
 * Opens the two JSON file stores of the analytics client under the data directory.
 */
#include "core/maker/analytics_storage_manager.h"

#include "core/runtime/logger.h"

namespace kestrow {

void AnalyticsStorageManager::init() {
  try {
    // A store that is already open is kept, so a second init does not reopen it; if this line
    // throws, the exception store is not tried.
    if (!_analytics) _analytics = std::make_unique<JsonFileStore>(_dir / analyticsStore);
    if (!_exceptions) _exceptions = std::make_unique<JsonFileStore>(_dir / exceptionStore);
  } catch (const std::exception& e) {
    Logger::named("localStorage").warning(std::string("localStorage --- error = ") + e.what());
  }
}

}  // namespace kestrow
