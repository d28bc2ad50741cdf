#include "core/runtime/log_writer.h"

namespace kestrow {

LogWriter::LogWriter(Output output, std::size_t maxQueuedBytes)
    : _output(std::move(output)), _maxQueuedBytes(maxQueuedBytes) {
  _thread = std::thread([this] { run(); });
}

LogWriter::~LogWriter() {
  stop();
}

void LogWriter::writeBatch(const Batch& records) {
  std::lock_guard lock(_outputMutex);
  try {
    _output(records);
  } catch (...) {
    // Logging never throws; a destination that failed gets the next batch again.
  }
}

bool LogWriter::enqueue(std::unique_lock<std::mutex>& lock, std::shared_ptr<const LogRecord>& record) {
  if (_queuedBytes >= _maxQueuedBytes) {
    _wake.notify_one();  // no more waiting for a batch to fill
    _progress.wait(lock, [&] { return _queuedBytes < _maxQueuedBytes || _stopped; });
  }
  if (_stopped) return false;
  _queuedBytes +=
      sizeof(LogRecord) + record->message.size() + (record->deferred ? record->deferred->bytes() : 0);
  _queue.push_back(std::move(record));
  ++_posted;
  // Only the first record of a batch needs to wake the thread; the others find it awake or join the
  // batch it takes next.
  if (_queue.size() == 1) _wake.notify_one();
  return true;
}

void LogWriter::post(std::shared_ptr<const LogRecord> record) {
  std::unique_lock lock(_mutex);
  if (enqueue(lock, record)) return;
  lock.unlock();
  writeBatch({std::move(record)});
}

void LogWriter::postAll(const Batch& records) {
  std::unique_lock lock(_mutex);
  for (auto it = records.begin(); it != records.end(); ++it) {
    auto record = *it;
    if (enqueue(lock, record)) continue;
    lock.unlock();
    writeBatch(Batch(it, records.end()));
    return;
  }
}

void LogWriter::flush() {
  std::unique_lock lock(_mutex);
  const auto target = _posted;
  ++_flushing;
  _wake.notify_one();
  _progress.wait(lock, [&] { return _written >= target || _stopped; });
  --_flushing;
}

void LogWriter::stop() {
  {
    std::lock_guard lock(_mutex);
    if (_stopping) return;
    _stopping = true;
  }
  _wake.notify_one();
  if (_thread.joinable()) _thread.join();
}

void LogWriter::run() {
  Batch batch;
  for (;;) {
    {
      std::unique_lock lock(_mutex);
      _wake.wait(lock, [&] { return !_queue.empty() || _stopping; });
      if (_queue.empty()) {
        // Stopping with nothing left: from now on callers write themselves.
        _stopped = true;
        _progress.notify_all();
        return;
      }
      // A moment for more records to join this batch: records come in bursts (ten lines for one
      // request), and while the queue is not empty a poster does not wake this thread, which saves it
      // a system call per line.
      _wake.wait_for(lock, batchWindow,
                     [&] { return _stopping || _flushing > 0 || _queuedBytes >= _maxQueuedBytes; });
      batch.swap(_queue);
      _queuedBytes = 0;
      // Callers held back by the bound may fill the queue again while this batch is written.
      _progress.notify_all();
    }
    writeBatch(batch);
    {
      std::lock_guard lock(_mutex);
      _written += batch.size();
    }
    _progress.notify_all();
    batch.clear();
  }
}

}  // namespace kestrow
