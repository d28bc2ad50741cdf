#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <type_traits>

#include "bridge/gui_executor.h"
#include "core/runtime/core_loop.h"

namespace kestrow {

// The GUI thread's way into the core loop. Nothing here ever waits for the core.
class CoreLoopBridge {
 public:
  explicit CoreLoopBridge(CoreLoop& loop) : _loop(loop) {}

  void post(Task task) { _loop.post(std::move(task)); }

  // Runs `fn` on the core loop and hands its result to `then` on the GUI thread. The continuation is
  // dropped when `context` has been destroyed in the meantime.
  template <class Fn, class Then>
  void call(QObject* context, Fn fn, Then then) {
    using R = std::invoke_result_t<Fn>;
    QPointer<QObject> guard(context);
    _loop.post([fn = std::move(fn), then = std::move(then), guard]() mutable {
      if constexpr (std::is_void_v<R>) {
        fn();
        guiExecutor()([then = std::move(then), guard]() mutable {
          if (guard) then();
        });
      } else {
        auto result = fn();
        guiExecutor()([then = std::move(then), guard, result = std::move(result)]() mutable {
          if (guard) then(std::move(result));
        });
      }
    });
  }

  CoreLoop& loop() { return _loop; }

 private:
  CoreLoop& _loop;
};

}  // namespace kestrow
