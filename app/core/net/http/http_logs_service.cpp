#include "core/net/http/http_logs_service.h"

#include <boost/asio/post.hpp>

#include <algorithm>

#include "core/runtime/log_group.h"

namespace kestrow {

HttpLogsService::HttpLogsService(const Clock& clock) : _clock(clock), _logger(Logger::named("HTTP")) {}

HttpLogsService::~HttpLogsService() {
  *_self = nullptr;
}

void HttpLogsService::addLog(std::string line) {
  std::vector<std::string> lines;
  lines.push_back(std::move(line));
  addLogs(std::move(lines));
}

void HttpLogsService::list(const std::vector<std::string>& lines, DateTime time) {
  const auto kept = std::min(lines.size(), room());
  if (kept == 0) return;
  std::vector<std::shared_ptr<const LogEntry>> entries;
  entries.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i)
    entries.push_back(std::make_shared<const LogEntry>(LogEntry{time, lines[i]}));
  update([&](std::vector<std::shared_ptr<const LogEntry>>& current) {
    current.insert(current.end(), std::make_move_iterator(entries.begin()),
                   std::make_move_iterator(entries.end()));
  });
}

void HttpLogsService::listWaiting() {
  while (!_waiting.empty() && _waiting.front()->lines) {
    const auto waiting = std::move(_waiting.front());
    _waiting.pop_front();
    _waitingLines -= waiting->counted;
    list(*waiting->lines, waiting->time);
  }
}

void HttpLogsService::addLogs(std::vector<std::string> lines) {
  const auto now = DateTime::fromTimePoint(_clock.now());
  if (_waiting.empty()) {
    // The lines that still fit in the list are copied before the records take them.
    list(lines, now);
  } else if (_waitingLines < room()) {
    // Behind an event still being made: what may still fit waits with it (at most a list's worth).
    const auto kept = std::min(lines.size(), room() - _waitingLines);
    _waitingLines += kept;
    _waiting.push_back(std::make_shared<Waiting>(Waiting{
        now, std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kept)),
        kept}));
  }
  logGroup(_logger, LogLevel::info, std::move(lines));
}

void HttpLogsService::addLogsLater(DeferredLogLines::Make make, std::size_t bytes) {
  if (room() == 0) {
    logGroupLater(_logger, LogLevel::info, std::move(make), bytes);
    return;
  }
  if (!_executor || bytes < bigEvent) {
    addLogs(make());
    return;
  }
  // Made by a log writer; the first lines come back here, in the order of the events.
  auto waiting = std::make_shared<Waiting>(Waiting{DateTime::fromTimePoint(_clock.now()), std::nullopt, 0});
  auto shared = std::make_shared<DeferredLogLines::Make>(std::move(make));
  auto made = [self = _self, executor = *_executor, waiting](const std::vector<std::string>& lines) {
    std::vector<std::string> first(
        lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), maxEntries)));
    boost::asio::post(executor, [self, waiting, first = std::move(first)]() mutable {
      auto* service = *self;
      if (!service) return;
      waiting->lines = std::move(first);
      service->listWaiting();
    });
  };
  if (logGroupLater(
          _logger, LogLevel::info, [shared] { return (*shared)(); }, bytes, std::move(made))) {
    _waiting.push_back(std::move(waiting));
    return;
  }
  // Nothing writes the log: the list's lines are made here.
  list((*shared)(), waiting->time);
}

std::shared_ptr<HttpInterceptor> HttpLogsService::writer() {
  return std::make_shared<HttpLogWriter>(
      HttpLogWriter::AddLines([this](std::vector<std::string> lines) { addLogs(std::move(lines)); }),
      HttpLogWriter::AddLinesLater(
          [this](DeferredLogLines::Make make, std::size_t bytes) { addLogsLater(std::move(make), bytes); }));
}

}  // namespace kestrow
