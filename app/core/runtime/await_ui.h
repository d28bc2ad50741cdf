#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "core/runtime/ui_port.h"

namespace kestrow {

// Shows a dialog and resumes the calling coroutine with its answer (null when dismissed).
boost::asio::awaitable<nlohmann::json> awaitDialog(UiPort& ui, std::string name,
                                                   nlohmann::json args = nlohmann::json::object());

// Resumes the calling coroutine after `milliseconds` on its own executor.
boost::asio::awaitable<void> sleepAsync(int milliseconds);

}  // namespace kestrow
