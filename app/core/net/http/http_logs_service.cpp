#include "core/net/http/http_logs_service.h"

#include "core/runtime/logger.h"

namespace kestrow {

void HttpLogsService::addLog(std::string line) {
  Logger::named("HTTP").info(line);
  if (state()->size() >= maxEntries) return;
  update([&](std::vector<std::shared_ptr<const LogEntry>>& entries) {
    entries.push_back(
        std::make_shared<const LogEntry>(LogEntry{DateTime::fromTimePoint(_clock.now()), std::move(line)}));
  });
}

std::shared_ptr<HttpInterceptor> HttpLogsService::writer() {
  return std::make_shared<HttpLogWriter>([this](std::string line) { addLog(std::move(line)); });
}

}  // namespace kestrow
