#include "core/persistence/animation_provider.h"

namespace kestrow {

AnimationProvider::AnimationProvider(std::shared_ptr<SettingsService> settings,
                                     std::shared_ptr<Notifier<bool>> sleep)
    : Notifier<bool>(animationsOn(settings->state()->enableAnimations, *sleep->state())),
      _settings(std::move(settings)),
      _sleep(std::move(sleep)) {
  _settingsSubscription = _settings->subscribe([this](const auto&) { refresh(); });
  _sleepSubscription = _sleep->subscribe([this](const auto&) { refresh(); });
}

// Only a real change is published: a settings change of another field must not restart animations.
void AnimationProvider::refresh() {
  const bool on = animationsOn(_settings->state()->enableAnimations, *_sleep->state());
  if (on != *state()) setState(on);
}

}  // namespace kestrow
