#pragma once

#include <set>
#include <string>

namespace kestrow {

// When a peer may pair with this device. A pairing request makes the device register the peer, add
// it to the chats and send it the current selection, so it is honoured only while the user asked
// for it: while this device shows its own QR or password code (once per showing), or from the one
// peer whose code the user typed here and which is expected to answer on pinRegister.
// Used on the core loop.
class PairingGate {
 public:
  // The pairing screens call these when they show and hide the own code.
  void showCode() {
    _showing = true;
    _used = false;
  }
  void hideCode() { _showing = false; }
  bool showingCode() const { return _showing && !_used; }
  // True once per showing.
  bool consumeShownCode() {
    if (!showingCode()) return false;
    _used = true;
    return true;
  }

  // Set by the sending side of code pairing before it calls the peer.
  void expectPinRegister(const std::string& peerIp) { _expected.insert(peerIp); }
  // True once for an expected address.
  bool consumePinRegister(const std::string& peerIp) { return _expected.erase(peerIp) > 0; }

 private:
  bool _showing = false;
  bool _used = false;
  std::set<std::string> _expected;
};

}  // namespace kestrow
