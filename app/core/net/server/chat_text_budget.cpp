/*
 * Limits chat texts per address with token buckets counted in thousandths of a text; take asks
 * takeFromBucket and hands each refusal to the throttled log. A bucket is refilled lazily from the
 * steady time since it was last touched, and a full map drops buckets already back to full before
 * admitting a new address.
 */
#include "core/net/server/chat_text_budget.h"

#include <algorithm>

namespace kestrow {

// The first refusal of each address in a minute, and ten in all, by name.
ChatTextBudget::ChatTextBudget(const Clock& clock, Limits limits, boost::asio::any_io_executor loop)
    : _clock(clock),
      _limits(limits),
      _refusalLog(Logger::named("ReceiveController"), LogLevel::warning,
                  LogThrottle::Limits{.perSource = 1, .perMinute = 10}, clock, std::move(loop)) {}

ChatTextBudget::~ChatTextBudget() {
  _refusalLog.flush();
}

std::int64_t ChatTextBudget::refilled(const Bucket& bucket, std::chrono::steady_clock::time_point now) const {
  const std::int64_t full = std::int64_t{_limits.burst} * 1000;
  // Clamped to 1 ms so a zero refill never divides by zero.
  const auto refill = std::max<std::int64_t>(1, _limits.refill.count());
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - bucket.at).count();
  if (elapsed <= 0) return bucket.milli;
  // Past a whole budget's time the bucket is full, whatever the multiplication would give.
  if (elapsed >= refill * _limits.burst) return full;
  // With burst 30 and refill 500 ms, 1200 ms adds 1200 * 1000 / 500 = 2400, that is 2.4 texts,
  // capped at 30000.
  return std::min(full, bucket.milli + elapsed * 1000 / refill);
}

bool ChatTextBudget::take(const std::string& ip) {
  if (takeFromBucket(ip)) return true;
  _refusalLog.log(ip, "Refusing chat texts from " + ip, "too many at once");
  return false;
}

bool ChatTextBudget::takeFromBucket(const std::string& ip) {
  const auto now = _clock.steadyNow();
  auto found = _buckets.find(ip);
  if (found == _buckets.end()) {
    if (_buckets.size() >= _limits.maxAddresses) {
      const std::int64_t full = std::int64_t{_limits.burst} * 1000;
      std::erase_if(_buckets, [&](const auto& entry) { return refilled(entry.second, now) >= full; });
    }
    if (_buckets.size() >= _limits.maxAddresses) return false;
    found = _buckets.emplace(ip, Bucket{std::int64_t{_limits.burst} * 1000, now}).first;
  }
  Bucket& bucket = found->second;
  bucket.milli = refilled(bucket, now);
  // Stamped even when the text is refused, so the next refill counts only from now.
  bucket.at = now;
  if (bucket.milli < 1000) return false;
  bucket.milli -= 1000;
  return true;
}

}  // namespace kestrow
