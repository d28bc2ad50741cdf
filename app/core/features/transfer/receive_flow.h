#pragma once

#include <functional>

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

  // The receive page's answer: an object of file id to name is a choice, anything else a decline.
  static OfferDecision decisionFromAnswer(const nlohmann::json& answer);

  void bringWindowForward() override;
  void offerAwaitsDecision(const std::string& sessionId, std::optional<bool> autoFinish,
                           std::function<bool(OfferDecision)> decide) override;
  void senderCancelledWhileWaiting() override;
  void quickSaveStarted(const std::string& sessionId, std::optional<bool> autoFinish) override;
  void quickSaveFinished(bool chat, std::shared_ptr<const TransferredFiles> files) override;
  void unshownSessionEnded() override;

 private:
  UiPort& _ui;
  HomeTabSwitch& _tabs;
  std::function<void(AnyEvent)> _fireEvent;
};

}  // namespace kestrow
