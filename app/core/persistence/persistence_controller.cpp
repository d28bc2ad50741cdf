#include "core/persistence/persistence_controller.h"

#include <stdexcept>

#include "core/persistence/preference_keys.h"

namespace kestrow {

std::vector<AdvInfo> PersistenceController::getAds() const {
  std::vector<AdvInfo> ads;
  for (const auto& text : _prefs->getStringList(PreferenceKeys::ads).value_or(std::vector<std::string>{})) {
    auto json = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) throw std::invalid_argument("A stored advertising entry is not JSON");
    ads.push_back(AdvInfo::fromJson(json));
  }
  return ads;
}

}  // namespace kestrow
