#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/features/home/home_tab.h"
#include "core/features/pairing/pairing_peer.h"
#include "core/model/device.h"
#include "core/runtime/clock.h"

namespace kestrow {

// What the scan page shows and where it goes, as the processing of a code decides it.
class ScanNavigator {
 public:
  virtual ~ScanNavigator() = default;
  // A short notice with the text of `key` in the current table, for `seconds`.
  virtual void notice(std::string key, int seconds) = 0;
  // Shows the address of a scanned link and opens it only when the person confirms; true when it was
  // opened.
  virtual boost::asio::awaitable<bool> offerLink(std::string url) = 0;
  virtual void showTab(HomeTab tab) = 0;
  // The scan page closes back to the home page.
  virtual void backToHome() = 0;
};

// How one scanned code ended.
enum class ScanOutcome {
  paired,          // registered with the shower
  link,            // a web address: offered to the person, nothing registered
  unreadable,      // no text, not a JSON object, or not a device record
  noAddress,       // a device record without "ip"
  unreachable,     // none of its addresses answers the heartbeat
  registerFailed,  // the shower did not take the registration
  refused,         // the shower's person refused this device
  ignored,         // a second code while the first is handled
};

// Addresses a scanned code may make this device probe: IPv4 literals of the private ranges (10/8,
// 172.16/12, 192.168/16) and link-local ones (169.254/16). A code is a text anybody can print; it
// must not point this device at loopback services or at hosts on the internet.
bool isPairingProbeAddress(std::string_view address);

struct ScanResultDeps {
  PairingPeer& peer;
  const Clock& clock;
  ScanNavigator& navigator;
  std::function<Device()> ownDevice;
  // The Wi-Fi address, empty when there is none.
  std::function<std::string()> wifiIp;
  // The scanned device joins the nearby devices.
  std::function<boost::asio::awaitable<void>(Device)> registerNearby;
  // The scanned device joins the chat list.
  std::function<boost::asio::awaitable<void>(Device)> addChatDevice;
  // Which scanned addresses are probed; tests on their own namespaces widen it.
  std::function<bool(std::string_view)> probeable = isPairingProbeAddress;
};

// Turns the text of a scanned code into a pairing: reads the shower's device record, finds the
// first of its addresses that answers, registers it as a nearby device and registers this device
// with it. One processor serves one scan page, which handles exactly one code. Core loop only.
class ScanResultProcessor {
 public:
  // Listed addresses beyond this many are not probed.
  static constexpr std::size_t maxProbedAddresses = 8;

  explicit ScanResultProcessor(ScanResultDeps deps) : _deps(std::move(deps)) {}

  // The first detection is processed and the page then closes back to the home page; every later
  // one is ignored, also while the first still waits.
  boost::asio::awaitable<ScanOutcome> handleDetection(std::optional<std::string> text);

  // One code, without the once-only rule.
  boost::asio::awaitable<ScanOutcome> process(std::optional<std::string> text);

 private:
  ScanOutcome fail(ScanOutcome outcome, const char* key, int seconds);

  ScanResultDeps _deps;
  bool _handling = false;
};

}  // namespace kestrow
