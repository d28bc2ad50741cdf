#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kestrow {

// When a peer may pair with this device. A pairing request makes the device register the peer, add
// it to the chats and send it the current selection, so it is honoured only while the user asked
// for it: while this device shows its own QR or password code (once per showing), or from the one
// peer whose code the user typed here and which is expected to answer on pinRegister. A device that
// sends a pairing request but cannot be registered back does not use the showing up (the real peer
// still can pair); its failures count against its own address.
//
// A code is a short text anybody nearby can read off the screen or guess, so a device that pairs
// through the shown code waits for the person to confirm it: while it waits no other device may
// pair, and a device the person refused stays refused for the rest of the showing.
// Used on the core loop.
class PairingGate {
 public:
  // The pairing screens call these when they show and hide the own code.
  void showCode() {
    _showing = true;
    _used = false;
    _failures.clear();
    _refused.clear();
  }
  void hideCode() { _showing = false; }
  bool showingCode() const { return _showing && !_used; }
  // Whether `peerIp` may try to pair now: the code is shown, no device waits for the person, and the
  // address was neither refused nor failed too often during this showing. Trying uses nothing up.
  bool mayAttempt(const std::string& peerIp) const {
    const auto failed = _failures.find(peerIp);
    return showingCode() && !_waiting && !_refused.count(peerIp) &&
           (failed == _failures.end() || failed->second < maxFailuresPerAddress);
  }
  // An attempt that reached no device answering at its address, or that the device did not take.
  void attemptFailed(const std::string& peerIp) {
    if (_failures.size() < maxAddresses || _failures.count(peerIp)) ++_failures[peerIp];
  }

  // The device at `peerIp` paired through the shown code and now waits for the person; false (and
  // nothing changes) when the code is not shown or another device already waits.
  bool beginConfirmation(const std::string& peerIp) {
    if (!showingCode() || _waiting) return false;
    _waiting = peerIp;
    return true;
  }
  // The address of the device waiting for the person, if any.
  const std::optional<std::string>& waiting() const { return _waiting; }
  bool refused(const std::string& peerIp) const { return _refused.count(peerIp) > 0; }
  // The person answered: a confirmed device uses the showing up; a refused one is refused for the rest
  // of it, and the code stays open for another device.
  void endConfirmation(bool confirmed) {
    if (!_waiting) return;
    if (confirmed) {
      _used = true;
    } else if (_refused.size() < maxAddresses) {
      _refused.insert(*_waiting);
    }
    _waiting.reset();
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
  std::optional<std::string> _waiting;
  std::map<std::string, int> _failures;
  std::set<std::string> _refused;
  std::set<std::string> _expected;
};

}  // namespace kestrow
