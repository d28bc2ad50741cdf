#pragma once

#include <filesystem>
#include <memory>

#include "core/maker/json_file_store.h"

namespace kestrow {

// The two stores of the analytics client: "AnalyticsData" (the queue of unsent events under
// "kBuriedPointDataList") and "ExceptionData" (opened, otherwise unused), files named exactly so in
// the application's data directory.
class AnalyticsStorageManager {
 public:
  static constexpr const char* analyticsStore = "AnalyticsData";
  static constexpr const char* exceptionStore = "ExceptionData";
  static constexpr const char* queueKey = "kBuriedPointDataList";

  explicit AnalyticsStorageManager(std::filesystem::path dir) : _dir(std::move(dir)) {}

  // Opens both stores. A failure is logged ("localStorage --- error = ...") and leaves the events in
  // memory only.
  void init();
  // Null until init has opened it.
  JsonFileStore* analyticsData() { return _analytics.get(); }

 private:
  std::filesystem::path _dir;
  std::unique_ptr<JsonFileStore> _analytics;
  std::unique_ptr<JsonFileStore> _exceptions;
};

}  // namespace kestrow
