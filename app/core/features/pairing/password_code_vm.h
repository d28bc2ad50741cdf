#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <string>

#include "core/model/network_state.h"
#include "core/net/server/code_pairing.h"
#include "core/net/server/pairing_gate.h"
#include "core/runtime/event_bus_util.h"
#include "core/runtime/notifier.h"
#include "core/runtime/subscription.h"

namespace kestrow {

// What the two password-code pages show.
struct PasswordCodeState {
  // The chosen local address and its code; empty without a local address.
  std::string currentIp;
  std::string code;
  // Receiving side: an attempt runs; the last attempt failed; the person at the device behind the
  // code refused this device (the code was right).
  bool busy = false;
  bool codeError = false;
  bool refused = false;
  // Sending side: a peer connected by the code, the page closes.
  bool paired = false;
  // Sending side: the address of a second device that asked while the first waited for the person's
  // confirmation, and was refused; empty while none did.
  std::string secondDevice;

  bool operator==(const PasswordCodeState&) const = default;
};

// What an attempt asks of the rest of the app.
struct PasswordCodePorts {
  // Asks the device behind the code to pair.
  std::function<boost::asio::awaitable<CodePairingOutcome>(std::string code)> connect;
  // A short notice with the text of `key` in the current table, for `seconds`.
  std::function<void(std::string key, int seconds)> notice;
  // Back to the home page after a pairing.
  std::function<void()> backToHome;
  // Reports an attempt that was let through (not one ignored while another runs); none: not reported.
  std::function<void()> attempted;
};

// The password-code pages, both sides. The code follows the chosen local address (the first of the
// local addresses) by itself. The sending side opens this device for one pairing while its page is
// shown; the receiving side turns a typed code into an address, refuses the own code before any
// request, and tells the pairing gate which peer will answer before it asks. Core loop only.
class PasswordCodeVm : public Notifier<PasswordCodeState>,
                       public std::enable_shared_from_this<PasswordCodeVm> {
 public:
  enum class Side { send, receive };
  // The entry field takes at most this many characters.
  static constexpr int maxCodeLength = 10;

  PasswordCodeVm(Side side, Notifier<NetworkState>& network, PairingGate& gate, EventBusUtil& bus,
                 Executor executor, boost::asio::any_io_executor io, PasswordCodePorts ports);
  ~PasswordCodeVm() override;

  void open();
  void dispose();

  // The receive button or Enter: one attempt at a time; an empty field does nothing.
  void attempt(std::string typed);
  // The same, finished when the attempt is.
  boost::asio::awaitable<void> runAttempt(std::string typed);

  // The code of an address ("" for none).
  static std::string codeOf(const std::string& ip);

 private:
  void follow(const NetworkState& network);

  Side _side;
  Notifier<NetworkState>& _network;
  PairingGate& _gate;
  EventBusUtil& _bus;
  Executor _executor;
  boost::asio::any_io_executor _io;
  PasswordCodePorts _ports;
  bool _open = false;
  Subscription _networkSubscription;
  Subscription _busSubscription;
};

}  // namespace kestrow
