#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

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

// A GUI-thread copy of a core notifier's state.
//
// It never waits for the core loop: it starts from the notifier's last published snapshot, subscribes
// by a post, and receives each new snapshot on the GUI thread, where `changed()` tells view models to
// re-derive their properties. A busy core loop therefore delays updates, never the window.
//
// By default every snapshot is handed over. A mirror of a state that changes per file of a transfer
// (thousands a second) takes `Delivery::latest`: a snapshot published while the one before is still
// on its way replaces it, so the GUI thread is woken once per turn of its loop, not once per file,
// and sees the newest state; states in between are skipped.
enum class Delivery { every, latest };

template <class T>
class StateMirror : public StateMirrorBase {
 public:
  StateMirror(CoreLoop& loop, Notifier<T>& notifier, QObject* parent = nullptr)
      : StateMirror(loop, notifier, Delivery::every, parent) {}
  StateMirror(CoreLoop& loop, Notifier<T>& notifier, Delivery delivery, QObject* parent = nullptr)
      : StateMirrorBase(parent),
        _loop(loop),
        _alive(std::make_shared<bool>(true)),
        _link(std::make_shared<Link>()),
        _snapshot(notifier.published()) {
    // Runs on the GUI thread.
    auto take = [this, alive = _alive](const std::shared_ptr<const T>& state) {
      if (!*alive || state == _snapshot) return;
      _snapshot = state;
      emit changed();
    };
    // Runs on the core loop. The first call hands over the state as it is then, which covers any
    // change published between reading the snapshot and subscribing.
    std::function<void(const std::shared_ptr<const T>&)> deliver;
    if (delivery == Delivery::every) {
      deliver = [take](const std::shared_ptr<const T>& state) {
        guiExecutor()([take, state] { take(state); });
      };
    } else {
      deliver = [take, pending = std::make_shared<Pending>()](const std::shared_ptr<const T>& state) {
        {
          const std::lock_guard lock(pending->mutex);
          const bool onItsWay = pending->state != nullptr;
          pending->state = state;
          if (onItsWay) return;
        }
        guiExecutor()([take, pending] {
          std::shared_ptr<const T> newest;
          {
            const std::lock_guard lock(pending->mutex);
            newest = std::move(pending->state);
          }
          take(newest);
        });
      };
    }
    _loop.post([link = _link, &notifier, deliver = std::move(deliver)]() mutable {
      if (link->cancelled) return;
      link->subscription = notifier.subscribe(std::move(deliver), /*fireImmediately=*/true);
    });
  }

  ~StateMirror() override {
    *_alive = false;
    _link->cancelled = true;
    // The subscription belongs to the core loop; cancel it there. Without a running loop nothing
    // touches it any more, and the notifier may already be gone: let it go without cancelling.
    if (_loop.running()) {
      _loop.post([link = _link] { link->subscription.reset(); });
    } else {
      _link->subscription.release();
    }
  }

  const std::shared_ptr<const T>& state() const { return _snapshot; }

 private:
  // The newest snapshot not yet taken by the GUI thread (Delivery::latest); null while none waits.
  struct Pending {
    std::mutex mutex;
    std::shared_ptr<const T> state;
  };
  // Shared with the core loop, which creates and cancels the subscription.
  struct Link {
    std::atomic<bool> cancelled{false};
    Subscription subscription;
  };

  CoreLoop& _loop;
  std::shared_ptr<bool> _alive;
  std::shared_ptr<Link> _link;
  std::shared_ptr<const T> _snapshot;
};

}  // namespace kestrow
