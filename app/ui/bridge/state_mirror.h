#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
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
// on its way, or within a frame of it, replaces it, so the GUI thread is woken at most once a frame,
// not once per file, and sees the newest state; states in between are skipped.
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
    // Runs on the core loop. The first call hands over the state as it is then, which covers any
    // change published between reading the snapshot and subscribing.
    std::function<void(const std::shared_ptr<const T>&)> deliver;
    if (delivery == Delivery::every) {
      deliver = [this, alive = _alive](const std::shared_ptr<const T>& state) {
        guiExecutor()([this, alive, state] {
          if (*alive) take(state);
        });
      };
    } else {
      deliver = [this, alive = _alive, pending = _pending](const std::shared_ptr<const T>& state) {
        {
          const std::lock_guard lock(pending->mutex);
          pending->state = state;
          if (pending->armed) return;
          pending->armed = true;
        }
        guiExecutor()([this, alive] {
          if (*alive) drainLatest();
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

  // Takes at once the newest snapshot that waits for the hold-off (Delivery::latest), without
  // emitting `changed()`: for a reader that is about to re-read anyway and must see everything the
  // core published before the change it reacts to. True if there was one.
  bool catchUp() {
    const std::lock_guard lock(_pending->mutex);
    if (!_pending->state) return false;
    _snapshot = std::move(_pending->state);
    return true;
  }

 private:
  // The newest snapshot not yet taken by the GUI thread (Delivery::latest); null while none waits.
  // `armed` while a hand-over is on its way or held off: the core loop then only replaces the state.
  struct Pending {
    std::mutex mutex;
    std::shared_ptr<const T> state;
    bool armed = false;
  };

  // On the GUI thread.
  void take(const std::shared_ptr<const T>& state) {
    if (state == _snapshot) return;
    _snapshot = state;
    emit changed();
  }

  // Takes the newest snapshot, then holds the next hand-over off for a frame: a state that changes per
  // file reaches the GUI thread at most once a frame however fast the files go, and neither thread is
  // woken per file. A change after a quiet spell is handed over at once.
  void drainLatest() {
    std::shared_ptr<const T> newest;
    {
      const std::lock_guard lock(_pending->mutex);
      newest = std::move(_pending->state);
      if (!newest) {
        _pending->armed = false;
        return;
      }
    }
    const auto alive = _alive;
    take(newest);
    if (!*alive) return;  // a slot of changed() let this mirror go
    QTimer::singleShot(latestHoldOff, this, [this] { drainLatest(); });
  }

  static constexpr std::chrono::milliseconds latestHoldOff{16};
  // Shared with the core loop, which creates and cancels the subscription.
  struct Link {
    std::atomic<bool> cancelled{false};
    Subscription subscription;
  };

  CoreLoop& _loop;
  std::shared_ptr<bool> _alive;
  std::shared_ptr<Link> _link;
  std::shared_ptr<Pending> _pending = std::make_shared<Pending>();
  std::shared_ptr<const T> _snapshot;
};

}  // namespace kestrow
