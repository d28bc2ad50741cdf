#pragma once

#include <memory>
#include <vector>

#include "core/persistence/adv_info.h"
#include "core/persistence/preferences.h"
#include "core/runtime/notifier.h"

namespace kestrow {

struct AdState {
  bool showAd = true;
  std::vector<AdvInfo> adList;
  bool operator==(const AdState&) const = default;
};

// The advertising slots kept in the preference store ("ls_ads"). No screen shows them.
class AdController : public Notifier<AdState> {
 public:
  explicit AdController(std::shared_ptr<Preferences> prefs) : _prefs(std::move(prefs)) {}

  // At registration: loads the stored slots. An entry that does not decode is skipped with a log
  // line; nothing can repair it, and it must not stop the start.
  void onInit();
  // Part of the splash page's configuration step.
  void init();

 private:
  std::shared_ptr<Preferences> _prefs;
};

}  // namespace kestrow
