#pragma once

#include <memory>
#include <vector>

#include "core/persistence/adv_info.h"
#include "core/persistence/preferences.h"

namespace kestrow {

// The cached advertising list.
class PersistenceController {
 public:
  explicit PersistenceController(std::shared_ptr<Preferences> prefs) : _prefs(std::move(prefs)) {}

  // Every entry of "ls_ads" in stored order; empty when the key is missing. An entry that is not an
  // advertising record makes the call throw.
  std::vector<AdvInfo> getAds() const;

 private:
  std::shared_ptr<Preferences> _prefs;
};

}  // namespace kestrow
