#pragma once

#include "core/net/server/peer_route_flow_port.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// What the peer routes show: a toast when a registering peer cannot be reached back, and the window
// when a second start hands over.
class PeerRouteFlow final : public PeerRouteFlowPort {
 public:
  explicit PeerRouteFlow(UiPort& ui) : _ui(ui) {}

  void peerUnreachable(const std::string& text) override { _ui.showToast(text); }
  void secondStartArrived() override { _ui.showWindow(); }

 private:
  UiPort& _ui;
};

}  // namespace kestrow
