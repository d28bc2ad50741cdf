/*
 * Maps the sender's steps onto page moves. It pushes the send page when a session opens, waits on
 * the PIN dialog, pushes the progress page once files go, and returns to the send tab when the
 * peer took nothing. Closing the page after an abandoned PIN goes through the event bus, tagged
 * with the session id.
 */
#include "core/features/transfer/send_flow.h"

#include <stdexcept>

#include "core/features/home/home_routes.h"
#include "core/features/transfer/transfer_routes.h"

namespace kestrow {

SendFlow::SendFlow(UiPort& ui, HomeTabSwitch& tabs, std::function<void(AnyEvent)> fireEvent)
    : _ui(ui), _tabs(tabs), _fireEvent(std::move(fireEvent)) {
  // Without an event callback the flow cannot close pages, so construction throws rather than
  // failing later.
  if (!_fireEvent) throw std::invalid_argument("SendFlow needs a way to fire events");
}

void SendFlow::sessionOpened(const std::string& sessionId) {
  // The send page never finishes by itself and leaves with the session.
  pushPage(_ui, transferRoutes::sendPage,
           TransferPageArgs{.sessionId = sessionId,
                            .appBarVisible = false,
                            .closeOnExit = true,
                            .autoFinish = std::nullopt,
                            .transition = "fade"});
}

// Suspends until the dialog answers; any non-string reply, such as a dismissed dialog, yields no
// PIN.
boost::asio::awaitable<std::optional<std::string>> SendFlow::askPin(bool invalidPinShown) {
  auto shown = awaitDialog(_ui, transferRoutes::pinDialog,
                           PinDialogArgs{.invalidPinShown = invalidPinShown, .hideDigits = true});
  const nlohmann::json typed = co_await std::move(shown);
  if (!typed.is_string()) co_return std::nullopt;
  co_return typed.get<std::string>();
}

void SendFlow::pinEntryAbandoned(const std::string& sessionId) {
  // Carries the session: only the send page of this session closes.
  _fireEvent(AnyEvent{events::closeTransferPage, sessionId});
}

void SendFlow::transferStarted(const std::string& sessionId, SendMode mode, bool autoFinish) {
  // Sending to several peers keeps the home page reachable behind the progress page.
  const bool multiple = mode == SendMode::multiple;
  // For example, single mode gives no app bar and closeOnExit true, while multiple mode shows the
  // app bar and keeps the session when the page is left.
  TransferPageArgs args{.sessionId = sessionId,
                        .appBarVisible = multiple,
                        .closeOnExit = !multiple,
                        .autoFinish = autoFinish,
                        .transition = "fade"};
  // Without auto-finish the stack is cleared down to the home page first; with it, the pages below
  // stay and the progress page goes over them.
  if (!autoFinish) _ui.popUntil(homeRoutes::homePage);
  pushPage(_ui, transferRoutes::progressPage, args);
}

void SendFlow::transferEndedWithoutFiles() {
  _ui.popUntil(homeRoutes::homePage);
  _tabs.showTab(HomeTab::send);
}

}  // namespace kestrow
