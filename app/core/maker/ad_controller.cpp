/*
 * Loads the advertising slots, kept as JSON texts in the preference store, into the notified
 * state, and sets the show flag when the splash page runs its configuration step.
 */
#include "core/maker/ad_controller.h"

#include "core/model/bounded_json.h"
#include "core/persistence/preference_keys.h"
#include "core/runtime/logger.h"

namespace kestrow {

void AdController::onInit() {
  std::vector<AdvInfo> ads;
  if (const auto stored = _prefs->getStringList(PreferenceKeys::ads)) {
    for (const auto& text : *stored) {
      try {
        ads.push_back(AdvInfo::fromJson(readBoundedJson(text)));
      } catch (const std::exception& e) {
        Logger::named("AdController")
            .warning("Skipped a stored advertising slot that does not decode", e.what());
      }
    }
  }
  // The decoded list replaces the state's slots as a whole; with no stored entries it becomes
  // empty.
  update([&ads](AdState& state) { state.adList = std::move(ads); });
}

void AdController::init() {
  update([](AdState& state) { state.showAd = true; });
}

}  // namespace kestrow
