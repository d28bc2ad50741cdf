#pragma once

#include <memory>

#include "core/persistence/settings_service.h"
#include "core/runtime/notifier.h"
#include "core/runtime/subscription.h"

namespace kestrow {

// Whether animations run: on when the setting allows them and the application is not asleep
// (started hidden, hidden to the tray or minimised). The user interface follows it with its
// animation speed and page transitions.
class AnimationProvider : public Notifier<bool> {
 public:
  AnimationProvider(std::shared_ptr<SettingsService> settings, std::shared_ptr<Notifier<bool>> sleep);

  static bool animationsOn(bool enableAnimations, bool sleeping) { return enableAnimations && !sleeping; }

 private:
  void refresh();

  std::shared_ptr<SettingsService> _settings;
  std::shared_ptr<Notifier<bool>> _sleep;
  Subscription _settingsSubscription;
  Subscription _sleepSubscription;
};

}  // namespace kestrow
