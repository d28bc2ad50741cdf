#include "core/features/transfer/receive_flow.h"

#include <stdexcept>

#include "core/features/home/home_routes.h"
#include "core/features/transfer/transfer_routes.h"

namespace kestrow {

ReceiveFlow::ReceiveFlow(UiPort& ui, HomeTabSwitch& tabs, std::function<void(AnyEvent)> fireEvent)
    : _ui(ui), _tabs(tabs), _fireEvent(std::move(fireEvent)) {
  if (!_fireEvent) throw std::invalid_argument("ReceiveFlow needs a way to fire events");
}

OfferDecision ReceiveFlow::decisionFromAnswer(const nlohmann::json& answer) {
  if (!answer.is_object()) return std::nullopt;
  // Entries that are not names are not chosen files; the rest of the choice still counts.
  OrderedMap<std::string> selection;
  for (const auto& [id, name] : answer.items()) {
    if (name.is_string()) selection.insertOrAssign(id, name.get<std::string>());
  }
  return selection;
}

void ReceiveFlow::bringWindowForward() {
  _ui.showWindow();
}

void ReceiveFlow::offerAwaitsDecision(const std::string& sessionId, std::optional<bool> autoFinish,
                                      std::function<bool(OfferDecision)> decide) {
  _waiting = Waiting{.sessionId = sessionId, .autoFinish = autoFinish, .decide = std::move(decide)};
  showDialog(_ui, transferRoutes::receivePage,
             ReceivePageArgs{.sessionId = sessionId, .autoFinish = autoFinish},
             [this, alive = std::weak_ptr<int>(_alive), sessionId](nlohmann::json reply) {
               // The page posted its choice before it closed, so this does nothing then; a page that
               // was dismissed (back, Escape) declines.
               if (!alive.expired()) answerOffer(sessionId, decisionFromAnswer(reply));
             });
}

bool ReceiveFlow::answerOffer(const std::string& sessionId, OfferDecision decision) {
  if (!_waiting || _waiting->sessionId != sessionId) return false;
  Waiting waiting = std::move(*_waiting);
  _waiting.reset();
  const bool files = decision && !decision->empty();
  // An answer to an offer the sender withdrew meanwhile goes nowhere and opens nothing.
  if (!waiting.decide(std::move(decision))) return false;
  if (!files) return true;
  // From the chat the progress page goes over it and back to it; otherwise it is the only page above
  // the home page.
  const bool chat = waiting.autoFinish.value_or(false);
  if (!chat) _ui.popUntil(homeRoutes::homePage);
  pushPage(_ui, transferRoutes::progressPage,
           TransferPageArgs{.sessionId = sessionId,
                            .appBarVisible = false,
                            .closeOnExit = true,
                            .autoFinish = chat ? std::optional<bool>(true) : std::nullopt,
                            .transition = std::nullopt});
  return true;
}

void ReceiveFlow::senderCancelledWhileWaiting() {
  // A dialog opened over the receive page goes; the page itself shows the cancel.
  _ui.popUntil(transferRoutes::receivePage.id);
}

void ReceiveFlow::quickSaveStarted(const std::string& sessionId, std::optional<bool> autoFinish) {
  pushPage(_ui, transferRoutes::progressPage,
           TransferPageArgs{.sessionId = sessionId,
                            .appBarVisible = false,
                            .closeOnExit = true,
                            .autoFinish = autoFinish,
                            .transition = std::nullopt});
}

void ReceiveFlow::quickSaveFinished(bool chat, std::shared_ptr<const TransferredFiles> files) {
  if (!chat) {
    _ui.popUntil(homeRoutes::homePage);
    _tabs.showTab(HomeTab::history);
    _fireEvent(AnyEvent{events::showHistoryPage, std::move(files)});
  } else {
    _fireEvent(AnyEvent{events::refreshChatPage, {}});
    _ui.closePage(transferRoutes::progressPage.id);
  }
}

void ReceiveFlow::unshownSessionEnded() {
  // An offer its sender withdrew may still be on its page, waiting for an answer that goes nowhere.
  if (_waiting) {
    _waiting.reset();
    _ui.closePage(transferRoutes::receivePage.id);
  }
  _ui.closePage(transferRoutes::progressPage.id);
}

}  // namespace kestrow
