#pragma once

namespace kestrow {

// Keeps the screen from blanking while a transfer page is shown. Enabling again while enabled is a
// renewal; failures are the implementation's to swallow: a screen that sleeps never stops a transfer.
class KeepAwake {
 public:
  virtual ~KeepAwake() = default;
  virtual void enable() = 0;
  virtual void disable() = 0;
};

}  // namespace kestrow
