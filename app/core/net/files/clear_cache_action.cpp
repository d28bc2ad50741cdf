/*
 * Runs the registered cache clearings concurrently on a detached thread and reports completion
 * through a future, logging failures as warnings.
 */
#include "core/net/files/clear_cache_action.h"

#include <exception>
#include <memory>
#include <thread>

#include "core/runtime/logger.h"

namespace kestrow {

std::future<void> ClearCacheAction::dispatch() const {
  auto done = std::make_shared<std::promise<void>>();
  auto result = done->get_future();
  // Captures a copy of the clearings and shared ownership of the promise, so the thread does not
  // depend on this action outliving it.
  std::thread([clearings = clearings, done] {
    const Logger& log = Logger::named("ClearCacheAction");
    std::vector<std::future<void>> running;
    for (const auto& clearing : clearings) running.push_back(std::async(std::launch::async, clearing));
    for (auto& one : running) {
      try {
        // get rethrows whatever the clearing threw; each one is caught separately, so one failure
        // does not skip waiting on the rest.
        one.get();
      } catch (const std::exception& e) {
        log.warning(std::string("Failed to clear cache: ") + e.what());
      } catch (...) {
        log.warning("Failed to clear cache: unknown error");
      }
    }
    done->set_value();
  }).detach();
  return result;
}

}  // namespace kestrow
