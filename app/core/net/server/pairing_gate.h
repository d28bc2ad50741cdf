#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

namespace kestrow {

// When a peer may pair with this device. A pairing request makes the device register the peer, add
// it to the chats and send it the current selection, so it is honoured only while the user asked
// for it: while this device shows its own QR or password code (once per showing), or from the one
// peer whose code the user typed here and which is expected to answer on pinRegister. A device that
// sends a pairing request but cannot be registered back does not use the showing up (the real peer
// still can pair); its failures count against its own address.
// Used on the core loop.
class PairingGate {
 public:
  // The pairing screens call these when they show and hide the own code.
  void showCode() {
    _showing = true;
    _used = false;
    _failures.clear();
  }
  void hideCode() { _showing = false; }
  bool showingCode() const { return _showing && !_used; }
  // Whether `peerIp` may try to pair now: the code is shown and the address has not failed too often
  // during this showing. Trying uses nothing up; only a completed registration does.
  bool mayAttempt(const std::string& peerIp) const {
    const auto failed = _failures.find(peerIp);
    return showingCode() && (failed == _failures.end() || failed->second < maxFailuresPerAddress);
  }
  // An attempt that reached no device answering at its address, or that the device did not take.
  void attemptFailed(const std::string& peerIp) {
    if (_failures.size() < maxAddresses || _failures.count(peerIp)) ++_failures[peerIp];
  }
  // True once per showing: a registration the peer took uses the showing up.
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
  static constexpr int maxFailuresPerAddress = 3;
  static constexpr std::size_t maxAddresses = 256;

  bool _showing = false;
  bool _used = false;
  std::map<std::string, int> _failures;
  std::set<std::string> _expected;
};

}  // namespace kestrow
