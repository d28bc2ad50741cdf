#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/features/home/home_tab_switch.h"
#include "core/net/server/receive_flow_port.h"
#include "core/runtime/event_bus_util.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// The screens of receiving: the receive page that answers an offer, the progress page once files are
// accepted (by the user or by quick save), and where a finished quick save leaves the user (the
// history tab, or the chat it came from).
class ReceiveFlow final : public ReceiveFlowPort {
 public:
  // `fireEvent` reaches the screens that listen on the event bus (history, chat).
  ReceiveFlow(UiPort& ui, HomeTabSwitch& tabs, std::function<void(AnyEvent)> fireEvent);

  // A dialog answer to the receive page, as a driver without the page gives it: an object of file id
  // to name is a choice, anything else a decline.
  static OfferDecision decisionFromAnswer(const nlohmann::json& answer);

  // The person's answer to the offer of `sessionId`, which the receive page posts here before it
  // closes: the page never carries the files back, this side holds them. Once an offer is answered
  // (here or by the page's dialog answer) later answers to it change nothing. False when that offer
  // no longer waits for one.
  bool answerOffer(const std::string& sessionId, OfferDecision decision);

  void bringWindowForward() override;
  void offerAwaitsDecision(const std::string& sessionId, std::optional<bool> autoFinish,
                           std::function<bool(OfferDecision)> decide) override;
  void senderCancelledWhileWaiting() override;
  void quickSaveStarted(const std::string& sessionId, std::optional<bool> autoFinish) override;
  void quickSaveFinished(bool chat, std::shared_ptr<const TransferredFiles> files) override;
  void unshownSessionEnded() override;

 private:
  struct Waiting {
    std::string sessionId;
    std::optional<bool> autoFinish;
    std::function<bool(OfferDecision)> decide;
  };

  UiPort& _ui;
  HomeTabSwitch& _tabs;
  std::function<void(AnyEvent)> _fireEvent;
  // The offer on the receive page; one at a time, as the server holds one receive session.
  std::optional<Waiting> _waiting;
  // Dialog answers can arrive after the flow is gone (the program ending with the page open).
  std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace kestrow
