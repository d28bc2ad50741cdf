#pragma once

#include <string>

namespace kestrow {

// What the peer routes outside a receive session tell the user. The features turn these into toasts
// and the window; the networking side never names a screen. Called on the core loop.
class PeerRouteFlowPort {
 public:
  virtual ~PeerRouteFlowPort() = default;

  // A peer registered but could not be reached back; `text` says so in the current language (the
  // peer is answered with the same text).
  virtual void peerUnreachable(const std::string& text) = 0;
  // A second start of the program handed over to this one: the window comes to the front.
  virtual void secondStartArrived() = 0;
};

}  // namespace kestrow
