#pragma once

namespace kestrow {

// What the core asks of the user interface: open pages, show dialogs and await their answers, toasts,
// the window. Implemented over the QML navigator in the app, and by a recording fake in tests.
// Methods are added with the features that need them; every one is called on the core loop and
// never blocks it (answers come back as continuations on the core loop).
class UiPort {
 public:
  virtual ~UiPort() = default;
};

}  // namespace kestrow
