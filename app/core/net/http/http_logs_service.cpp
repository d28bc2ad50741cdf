/*
 * Keeps the first maxEntries HTTP log lines in memory and sends every line to the "HTTP" logger.
 * All paths end in addLogs, which turns the lines that still fit into timestamped shared entries,
 * logs all lines as one group and appends the entries in one update; addLogsLater defers making
 * the lines only once the list is full.
 */
#include "core/net/http/http_logs_service.h"

#include <algorithm>

#include "core/runtime/log_group.h"

namespace kestrow {

HttpLogsService::HttpLogsService(const Clock& clock) : _clock(clock), _logger(Logger::named("HTTP")) {}

void HttpLogsService::addLog(std::string line) {
  std::vector<std::string> lines;
  lines.push_back(std::move(line));
  addLogs(std::move(lines));
}

void HttpLogsService::addLogs(std::vector<std::string> lines) {
  // The lines that still fit in the list are copied before the records take them.
  const auto kept = std::min(lines.size(), maxEntries - std::min(state()->size(), maxEntries));
  std::vector<std::shared_ptr<const LogEntry>> entries;
  if (kept > 0) {
    const auto now = DateTime::fromTimePoint(_clock.now());
    entries.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i)
      entries.push_back(std::make_shared<const LogEntry>(LogEntry{now, lines[i]}));
  }
  logGroup(_logger, LogLevel::info, std::move(lines));
  if (entries.empty()) return;
  update([&](std::vector<std::shared_ptr<const LogEntry>>& list) {
    list.insert(list.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
  });
}

void HttpLogsService::addLogsLater(DeferredLogLines::Make make, std::size_t bytes) {
  if (state()->size() < maxEntries) {
    addLogs(make());
    return;
  }
  logGroupLater(_logger, LogLevel::info, std::move(make), bytes);
}

std::shared_ptr<HttpInterceptor> HttpLogsService::writer() {
  return std::make_shared<HttpLogWriter>(
      HttpLogWriter::AddLines([this](std::vector<std::string> lines) { addLogs(std::move(lines)); }),
      HttpLogWriter::AddLinesLater(
          [this](DeferredLogLines::Make make, std::size_t bytes) { addLogsLater(std::move(make), bytes); }));
}

}  // namespace kestrow
