#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/model/log_entry.h"
#include "core/net/http/http_log_writer.h"
#include "core/runtime/clock.h"
#include "core/runtime/logger.h"
#include "core/runtime/notifier.h"

namespace kestrow {

// The in-memory HTTP log of the transfer client: the first 200 lines of a run (later lines still
// reach the log file through the "HTTP" logger). Each line is shared between the lists published one
// after the other: an offer's megabytes are among the first lines, and every later line publishes a
// new list.
class HttpLogsService : public Notifier<std::vector<std::shared_ptr<const LogEntry>>> {
 public:
  static constexpr std::size_t maxEntries = 200;

  explicit HttpLogsService(const Clock& clock = Clock::system());

  void addLog(std::string line);
  // Adds the lines of one event in order, as `addLog` one by one would, but logs them in one go and
  // publishes one new list for them (if any of them still fits in it).
  void addLogs(std::vector<std::string> lines);
  // The same for lines made by `make`: now while the list still has room for lines, else later, by
  // the log writers, off this thread (the list is full after the first requests of a run, and a
  // transfer logs two events per file). `bytes`: about what the lines take.
  void addLogsLater(DeferredLogLines::Make make, std::size_t bytes);
  // The interceptor that writes the transfer client's requests here. Keep this service alive as
  // long as any client built with it.
  std::shared_ptr<HttpInterceptor> writer();

 private:
  const Clock& _clock;
  const Logger& _logger;
};

}  // namespace kestrow
