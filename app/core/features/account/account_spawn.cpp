/*
 * Runs a log-in step detached on the given executor and turns an exception that escapes it into a
 * warning on the given logger.
 */
#include "core/features/account/account_spawn.h"

#include <boost/asio/co_spawn.hpp>
#include <exception>

namespace kestrow {

void spawnLoginStep(const boost::asio::any_io_executor& io, boost::asio::awaitable<void> step,
                    const Logger& log, std::string what) {
  // `log` is captured by reference, so the logger must outlive the step; `what` is moved into the
  // handler.
  boost::asio::co_spawn(io, std::move(step), [&log, what = std::move(what)](std::exception_ptr error) {
    if (!error) return;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      log.warning(what, e.what());
    }
  });
}

}  // namespace kestrow
