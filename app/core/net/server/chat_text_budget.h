#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <cstddef>
#include <map>
#include <string>

#include "core/runtime/clock.h"
#include "core/runtime/log_throttle.h"

namespace kestrow {

// How many chat texts one address may have stored: a burst a person could type or paste, then a
// steady trickle. A device past it is answered 429 and nothing of it is stored until its budget has
// grown back, so one device cannot fill the memory or the disk through the chat route, however many
// connections it keeps open. Each refusal is told in the log as other floods are (LogThrottle): the
// first of each address in a minute by name, a few in all, and the others counted in one line, so that
// a flood from many addresses never fills the log; given the core loop, the count is written when its
// minute ends. Lives on the core loop.
class ChatTextBudget {
 public:
  struct Limits {
    // Texts an address may send at once after a quiet spell.
    int burst = 30;
    // One more text every so long after that.
    std::chrono::milliseconds refill{500};
    // Addresses followed at most; past it, the addresses whose budget is whole again are forgotten,
    // and while none is, a new address is refused (memory stays bounded whatever the addresses).
    std::size_t maxAddresses = 1024;
  };

  explicit ChatTextBudget(const Clock& clock = Clock::system()) : ChatTextBudget(clock, Limits{}) {}
  ChatTextBudget(const Clock& clock, Limits limits, boost::asio::any_io_executor loop = {});
  // Writes the count of the refusals not told yet.
  ~ChatTextBudget();
  ChatTextBudget(const ChatTextBudget&) = delete;
  ChatTextBudget& operator=(const ChatTextBudget&) = delete;

  // Takes one text from `ip`'s budget; false (nothing taken, and the refusal logged) when it is spent.
  bool take(const std::string& ip);

 private:
  struct Bucket {
    // Texts still allowed, in thousandths, as of `at`.
    std::int64_t milli = 0;
    std::chrono::steady_clock::time_point at;
  };
  std::int64_t refilled(const Bucket& bucket, std::chrono::steady_clock::time_point now) const;
  bool takeFromBucket(const std::string& ip);

  const Clock& _clock;
  Limits _limits;
  std::map<std::string, Bucket> _buckets;
  LogThrottle _refusalLog;
};

}  // namespace kestrow
