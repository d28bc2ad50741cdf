#pragma once

// Shared by the two source files of ReceiveController; not for other users.

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "core/model/record_mapper.h"
#include "core/runtime/logger.h"

namespace kestrow {

class HttpRequest;

namespace receive_detail {

const Logger& logger();

// Answers with the JSON object of `message`, or `body`, or {}. A peer that went away meanwhile only
// costs a log line: the handler still finishes its own work.
boost::asio::awaitable<void> answer(HttpRequest& request, int status, std::optional<Json> body,
                                    std::optional<std::string> message = std::nullopt);
// Answers with JSON already written as text.
boost::asio::awaitable<void> answerText(HttpRequest& request, int status, std::string json);

}  // namespace receive_detail
}  // namespace kestrow
