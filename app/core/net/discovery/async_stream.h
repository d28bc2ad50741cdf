#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace kestrow {

// Wakes one coroutine that waits on it. Used on one executor only.
class AsyncSignal {
 public:
  explicit AsyncSignal(boost::asio::any_io_executor executor);
  ~AsyncSignal();
  AsyncSignal(const AsyncSignal&) = delete;
  AsyncSignal& operator=(const AsyncSignal&) = delete;

  // Completes after the next notify (or at once when one came since the last wait ended).
  boost::asio::awaitable<void> wait();
  void notify();

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

// A single-subscriber stream of values that lives on one executor: producers add and close, one
// consumer takes the values in order with next(). Values added after close are dropped, which is
// how late results of a stopped producer are discarded.
template <class T>
class AsyncStream {
 public:
  explicit AsyncStream(boost::asio::any_io_executor executor) : _signal(std::move(executor)) {}

  void add(T value) {
    if (_closed) return;
    _values.push_back(std::move(value));
    _signal.notify();
  }
  void close() {
    if (_closed) return;
    _closed = true;
    _signal.notify();
  }
  bool closed() const { return _closed; }

  // The next value, or nothing once the stream is closed and drained.
  boost::asio::awaitable<std::optional<T>> next() {
    while (_values.empty() && !_closed) co_await _signal.wait();
    if (_values.empty()) co_return std::nullopt;
    T value = std::move(_values.front());
    _values.pop_front();
    co_return value;
  }

 private:
  AsyncSignal _signal;
  std::deque<T> _values;
  bool _closed = false;
};

template <class T>
using AsyncStreamPtr = std::shared_ptr<AsyncStream<T>>;

}  // namespace kestrow
