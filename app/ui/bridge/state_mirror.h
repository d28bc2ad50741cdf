#pragma once

#include <QObject>
#include <memory>

#include "bridge/gui_executor.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/notifier.h"

namespace kestrow {

// Signals of a mirror; templates cannot carry Q_OBJECT themselves.
class StateMirrorBase : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
 signals:
  void changed();
};

// A GUI-thread copy of a core notifier's state. It subscribes on the core loop and receives each new
// snapshot on the GUI thread, where `changed()` tells view models to re-derive their properties.
template <class T>
class StateMirror : public StateMirrorBase {
 public:
  StateMirror(CoreLoop& loop, Notifier<T>& notifier, QObject* parent = nullptr)
      : StateMirrorBase(parent), _loop(loop), _alive(std::make_shared<bool>(true)) {
    _snapshot = loop.callSync([&] {
      _subscription = notifier.subscribe([this, alive = _alive](const std::shared_ptr<const T>& state) {
        guiExecutor()([this, alive, state] {
          if (!*alive) return;
          _snapshot = state;
          emit changed();
        });
      });
      return notifier.state();
    });
  }

  ~StateMirror() override {
    *_alive = false;
    // The subscription belongs to the core loop; cancel it there.
    auto subscription = std::make_shared<Subscription>(std::move(_subscription));
    if (_loop.running()) {
      _loop.post([subscription] { subscription->reset(); });
    } else {
      subscription->release();
    }
  }

  const std::shared_ptr<const T>& state() const { return _snapshot; }

 private:
  CoreLoop& _loop;
  std::shared_ptr<bool> _alive;
  std::shared_ptr<const T> _snapshot;
  Subscription _subscription;
};

}  // namespace kestrow
