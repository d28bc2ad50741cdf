#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <memory>
#include <string>

#include "core/runtime/executor.h"

namespace kestrow {

// One background worker: a thread running its own io_context. Nothing runs on it but what is posted
// to it, and it shares no object with the core loop; the two sides only post copies to each other.
class WorkerThread {
 public:
  explicit WorkerThread(std::string name);
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  const std::string& name() const { return _name; }
  boost::asio::any_io_executor executor();
  void post(Task task);
  // Stops the worker before it takes its next event and waits for its thread. Whatever is posted
  // afterwards is never run. Safe to call twice.
  void kill();
  bool killed() const;

 private:
  struct Impl;
  std::string _name;
  std::unique_ptr<Impl> _impl;
};

}  // namespace kestrow
