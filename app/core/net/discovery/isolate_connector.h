#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "core/net/discovery/async_stream.h"
#include "core/net/discovery/isolate_messages.h"
#include "core/net/discovery/message_broadcast.h"
#include "core/net/discovery/spawn.h"
#include "core/net/discovery/worker_thread.h"

namespace kestrow {

// The hand-shake marker: the core loop has the worker's send handle, so the worker may start.
struct SendToIsolateReceived {};

// A worker's entry routine: runs on the worker with its incoming messages, a routine that posts one
// message to the core loop, and its start data; it normally never ends.
template <class R, class S>
using IsolateEntry = std::function<boost::asio::awaitable<void>(
    AsyncStreamPtr<S> receiveFromMain, std::function<void(R)> sendToMain, InitialData initialData)>;

// The core loop's handle of one running worker.
template <class R, class S>
struct IsolateConnector {
  // The worker's messages, delivered on the core loop.
  std::shared_ptr<MessageBroadcast<R>> receiveFromIsolate;
  // Posts a copy of one message into the worker; messages arrive in the order they were sent.
  std::function<void(S)> sendPort;
  std::shared_ptr<WorkerThread> isolate;

  void sendToIsolate(S message) const { sendPort(std::move(message)); }

  // Connectors are compared by identity: the same worker.
  bool operator==(const IsolateConnector& other) const { return isolate == other.isolate; }
};

// Starts one worker running `entry` with `initialData`, completes the hand-shake and yields its
// connector. Must be awaited on the core loop, where the worker's messages will be delivered.
template <class R, class S>
boost::asio::awaitable<IsolateConnector<R, S>> startIsolate(std::string name, IsolateEntry<R, S> entry,
                                                            InitialData initialData) {
  using PortMessage = std::variant<SendToIsolateReceived, S>;
  using SendHandle = std::function<void(PortMessage)>;

  auto mainExecutor = co_await boost::asio::this_coro::executor;
  auto worker = std::make_shared<WorkerThread>(name);
  auto fromWorker = std::make_shared<MessageBroadcast<R>>();
  // Receives the worker's send handle; only ever touched on the core loop.
  auto handleArrived = std::make_shared<AsyncStream<SendHandle>>(mainExecutor);

  std::function<void(R)> sendToMain = [mainExecutor, weak = std::weak_ptr(fromWorker)](R message) {
    postTo(mainExecutor, [weak, message = std::move(message)] {
      if (auto broadcast = weak.lock()) broadcast->add(message);
    });
  };

  auto workerExecutor = worker->executor();
  worker->post([=]() {
    // Everything below lives on the worker.
    struct Inbox {
      explicit Inbox(boost::asio::any_io_executor executor)
          : messages(std::make_shared<AsyncStream<S>>(executor)), marker(executor) {}
      AsyncStreamPtr<S> messages;
      AsyncSignal marker;
      bool marked = false;
    };
    auto inbox = std::make_shared<Inbox>(workerExecutor);
    SendHandle sendHandle = [workerExecutor, weak = std::weak_ptr(inbox)](PortMessage message) {
      postTo(workerExecutor, [weak, message = std::move(message)]() mutable {
        auto box = weak.lock();
        if (!box) return;
        if (std::holds_alternative<SendToIsolateReceived>(message)) {
          box->marked = true;
          box->marker.notify();
        } else {
          box->messages->add(std::get<S>(std::move(message)));
        }
      });
    };
    postTo(mainExecutor, [handleArrived, sendHandle] { handleArrived->add(sendHandle); });
    spawnDetached(
        workerExecutor,
        [inbox, entry, sendToMain, initialData]() -> boost::asio::awaitable<void> {
          while (!inbox->marked) co_await inbox->marker.wait();
          co_await entry(inbox->messages, sendToMain, initialData);
        },
        name);
  });

  auto sendHandle = co_await handleArrived->next();
  (*sendHandle)(PortMessage(SendToIsolateReceived{}));
  co_return IsolateConnector<R, S>{
      .receiveFromIsolate = fromWorker,
      .sendPort = [handle = *sendHandle](S message) { handle(PortMessage(std::move(message))); },
      .isolate = worker,
  };
}

}  // namespace kestrow
