#pragma once

#include <functional>

#include "core/features/home/home_tab_switch.h"
#include "core/net/send/send_flow_port.h"
#include "core/runtime/event_bus_util.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// The screens of sending: the send page while the peer decides, the PIN dialog, the progress page
// once files go, and back to the send tab when the peer took nothing.
class SendFlow final : public SendFlowPort {
 public:
  // `fireEvent` reaches the screens that listen on the event bus (the transfer page closes itself).
  SendFlow(UiPort& ui, HomeTabSwitch& tabs, std::function<void(AnyEvent)> fireEvent);

  void sessionOpened(const std::string& sessionId) override;
  boost::asio::awaitable<std::optional<std::string>> askPin(bool invalidPinShown) override;
  void pinEntryAbandoned(const std::string& sessionId) override;
  void transferStarted(const std::string& sessionId, SendMode mode, bool autoFinish) override;
  void transferEndedWithoutFiles() override;

 private:
  UiPort& _ui;
  HomeTabSwitch& _tabs;
  std::function<void(AnyEvent)> _fireEvent;
};

}  // namespace kestrow
