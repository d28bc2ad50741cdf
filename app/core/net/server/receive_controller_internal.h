#pragma once

// Shared by the two source files of ReceiveController; not for other users.

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "core/model/record_mapper.h"
#include "core/runtime/logger.h"

// g++ 12 destroys the temporaries of a co_await full-expression twice when the awaited operation
// throws; building the operation in a statement of its own keeps temporaries out of the co_await.
#define KESTROW_RECEIVE_AWAIT(expr) \
  do {                              \
    auto awaited_ = (expr);         \
    co_await std::move(awaited_);   \
  } while (false)

namespace kestrow {

class HttpRequest;

namespace receive_detail {

const Logger& logger();

// Answers with the JSON object of `message`, or `body`, or {}. A peer that went away meanwhile only
// costs a log line: the handler still finishes its own work.
boost::asio::awaitable<void> answer(HttpRequest& request, int status, std::optional<Json> body,
                                    std::optional<std::string> message = std::nullopt);

}  // namespace receive_detail
}  // namespace kestrow
