/*
 * Asks for a text through the message dialog and turns its JSON answer into an optional string.
 */
#include "core/features/picking/message_input.h"

#include "core/features/picking/picking_routes.h"
#include "core/runtime/await_ui.h"

namespace kestrow {

boost::asio::awaitable<std::optional<std::string>> askMessage(UiPort& ui,
                                                              std::optional<std::string> initialText) {
  // No initial text is sent as the empty string.
  nlohmann::json args = {{"initialText", initialText.value_or("")}};
  auto shown = awaitDialog(ui, pickingRoutes::messageInputDialog.str(), std::move(args));
  const nlohmann::json answer = co_await std::move(shown);
  // Any non-string answer, such as that of a cancelled dialog, becomes nothing; an empty string is
  // still a confirmed text.
  if (!answer.is_string()) co_return std::nullopt;
  co_return answer.get<std::string>();
}

}  // namespace kestrow
