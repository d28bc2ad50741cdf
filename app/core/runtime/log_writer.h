#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/runtime/logger.h"

namespace kestrow {

// Writes log records to one destination (the log file, the console) on a thread of its own, so that a
// component that logs ten lines per request neither waits for ten writes, nor for a slow reader of
// its standard output, nor for the lines to be formatted (an offer's megabytes). Records are written
// in the order they were posted, in batches: every record waiting when the thread wakes goes out in
// one call of the output.
//
// Nothing posted is lost: `flush` returns once every record posted before it has been written, and
// `stop` (also at destruction) writes what is left and from then on writes each record at once on
// the caller's thread, for whatever still logs while the process ends. Memory stays bounded: a caller
// that finds the given bytes of messages waiting (a destination that stopped taking lines) waits for
// the writer.
class LogWriter {
 public:
  static constexpr std::size_t defaultMaxQueuedBytes = 64 * 1024 * 1024;
  // How long the thread lets a batch fill once a record arrived (`flush` and `stop` cut it short).
  static constexpr std::chrono::milliseconds batchWindow{2};

  using Batch = std::vector<std::shared_ptr<const LogRecord>>;
  // Writes a run of records, in order. Called on the writer's thread, never concurrently with itself;
  // a batch that makes it throw is dropped.
  using Output = std::function<void(const Batch& records)>;

  explicit LogWriter(Output output, std::size_t maxQueuedBytes = defaultMaxQueuedBytes);
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  void post(std::shared_ptr<const LogRecord> record);
  // Posts the records in order, under one lock (unless the bound makes it wait between two of them).
  void postAll(const Batch& records);
  // Waits until every record posted so far has been written.
  void flush();
  // Writes what is waiting and ends the thread; later records are written synchronously.
  void stop();

 private:
  // Queues the record, after waiting for room; false once the writer stopped (the caller writes it).
  bool enqueue(std::unique_lock<std::mutex>& lock, std::shared_ptr<const LogRecord>& record);
  void run();
  void writeBatch(const Batch& records);

  Output _output;
  std::size_t _maxQueuedBytes;
  std::mutex _mutex;
  std::condition_variable _wake;
  std::condition_variable _progress;
  Batch _queue;
  std::size_t _queuedBytes = 0;
  std::uint64_t _posted = 0;
  std::uint64_t _written = 0;
  int _flushing = 0;
  bool _stopping = false;
  bool _stopped = false;
  // Serialises the output between the thread and synchronous writes after `stop`.
  std::mutex _outputMutex;
  std::thread _thread;
};

}  // namespace kestrow
