#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <deque>
#include <memory>
#include <optional>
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
  // An event of at least these bytes (an offer of thousands of files, its answer) is made by the log
  // writers even while the list has room, and joins the list once made.
  static constexpr std::size_t bigEvent = 64 * 1024;

  explicit HttpLogsService(const Clock& clock = Clock::system());
  ~HttpLogsService() override;
  HttpLogsService(const HttpLogsService&) = delete;
  HttpLogsService& operator=(const HttpLogsService&) = delete;

  // The loop this service lives on, where the lines of a big event made elsewhere come back to join
  // the list. Without it every event whose lines the list takes is made at once.
  void setExecutor(boost::asio::any_io_executor executor) { _executor = std::move(executor); }

  void addLog(std::string line);
  // Adds the lines of one event in order, as `addLog` one by one would, but logs them in one go and
  // publishes one new list for them (if any of them still fits in it).
  void addLogs(std::vector<std::string> lines);
  // The same for lines made by `make`: now while the list still has room for lines, else later, by
  // the log writers, off this thread (the list is full after the first requests of a run, and a
  // transfer logs two events per file). A big event is made later either way; the list then takes
  // it, and the events after it, in their order once it is made. `bytes`: about what the lines take.
  void addLogsLater(DeferredLogLines::Make make, std::size_t bytes);
  // The interceptor that writes the transfer client's requests here. Keep this service alive as
  // long as any client built with it.
  std::shared_ptr<HttpInterceptor> writer();

 private:
  // An event whose lines wait to join the list behind one still being made.
  struct Waiting {
    DateTime time;
    std::optional<std::vector<std::string>> lines;  // none while being made
    std::size_t counted = 0;                        // its lines in `_waitingLines`
  };

  std::size_t room() const { return maxEntries - std::min(state()->size(), maxEntries); }
  // Appends the first lines that fit, stamped `time`, as one new list.
  void list(const std::vector<std::string>& lines, DateTime time);
  // Lists the waiting events, in order, up to the first one still being made.
  void listWaiting();

  const Clock& _clock;
  const Logger& _logger;
  std::optional<boost::asio::any_io_executor> _executor;
  std::deque<std::shared_ptr<Waiting>> _waiting;
  std::size_t _waitingLines = 0;  // of the waiting events made here
  // Read by the lines that come back: cleared when this service goes.
  std::shared_ptr<HttpLogsService*> _self = std::make_shared<HttpLogsService*>(this);
};

}  // namespace kestrow
