/*
 * Decodes each stored advertising text as bounded JSON into an AdvInfo; a text that is not JSON
 * stops the whole read with std::invalid_argument.
 */
#include "core/persistence/persistence_controller.h"

#include <stdexcept>

#include "core/model/bounded_json.h"
#include "core/persistence/preference_keys.h"

namespace kestrow {

std::vector<AdvInfo> PersistenceController::getAds() const {
  std::vector<AdvInfo> ads;
  for (const auto& text : _prefs->getStringList(PreferenceKeys::ads).value_or(std::vector<std::string>{})) {
    auto json = tryReadBoundedJson(text);
    if (!json) throw std::invalid_argument("A stored advertising entry is not JSON");
    ads.push_back(AdvInfo::fromJson(*json));
  }
  return ads;
}

}  // namespace kestrow
