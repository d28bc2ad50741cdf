/*
 * Drives both password-code pages. While open, it follows the network notifier so the shown code
 * tracks the first local address. On the send side it also shows the code at the pairing gate and
 * listens on the bus for a finished pairing or a refused second device. A receive-side attempt
 * runs as a coroutine on the I/O executor. It decodes the code, rejects the own address, primes
 * the gate for the peer, then connects and reports the outcome through the state flags.
 */
#include "core/features/pairing/password_code_vm.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/runtime/log_util.h"
#include "core/runtime/logger.h"
#include "core/util/ip_compressor.h"

namespace kestrow {

namespace {
const Logger& sendLog() {
  return Logger::named("SendPasswordCodePage");
}
}  // namespace

PasswordCodeVm::PasswordCodeVm(Side side, Notifier<NetworkState>& network, PairingGate& gate,
                               EventBusUtil& bus, Executor executor, boost::asio::any_io_executor io,
                               PasswordCodePorts ports)
    : _side(side),
      _network(network),
      _gate(gate),
      _bus(bus),
      _executor(std::move(executor)),
      _io(std::move(io)),
      _ports(std::move(ports)) {}

PasswordCodeVm::~PasswordCodeVm() = default;

std::string PasswordCodeVm::codeOf(const std::string& ip) {
  // An empty address, or one the compressor rejects, yields an empty code.
  if (ip.empty()) return "";
  try {
    return IpCompressor::compressIp(ip);
  } catch (const std::invalid_argument&) {
    return "";
  }
}

void PasswordCodeVm::follow(const NetworkState& network) {
  // Only the first local address is used; with none, both the address and the code in the state
  // become empty.
  const std::string ip = network.localIps.empty() ? std::string() : network.localIps.front();
  if (_side == Side::send) sendLog().info("currentIp=" + ip);
  update([&](PasswordCodeState& s) {
    s.currentIp = ip;
    s.code = codeOf(ip);
  });
}

void PasswordCodeVm::open() {
  // A repeated open without dispose does nothing, so the subscriptions and the gate's showCode
  // happen once per opening.
  if (_open) return;
  _open = true;
  // The callbacks hold only a weak pointer and so never keep the view model alive. This needs a
  // shared_ptr owner; without one, the callbacks never reach the object.
  std::weak_ptr<PasswordCodeVm> weak = weak_from_this();
  _networkSubscription = _network.subscribe(
      [weak](const std::shared_ptr<const NetworkState>& network) {
        if (auto self = weak.lock()) self->follow(*network);
      },
      true);
  if (_side != Side::send) return;
  _gate.showCode();
  _busSubscription = _bus.listener(_executor, [weak](const AnyEvent& event) {
    auto self = weak.lock();
    // Events that reach the listener after dispose are dropped.
    if (!self || !self->_open) return;
    if (event.name == events::closeCodeSendPage) {
      self->update([](PasswordCodeState& s) { s.paired = true; });
    } else if (event.name == events::pairingRefusedWhileWaiting) {
      // A payload that is not a std::string clears secondDevice instead of failing.
      const auto* ip = std::any_cast<std::string>(&event.payload);
      self->update([&](PasswordCodeState& s) { s.secondDevice = ip ? *ip : std::string(); });
    }
  });
}

void PasswordCodeVm::dispose() {
  if (!_open) return;
  _open = false;
  _networkSubscription.reset();
  _busSubscription.reset();
  // Only the send side showed the code, so only it hides it again.
  if (_side == Side::send) _gate.hideCode();
}

void PasswordCodeVm::attempt(std::string typed) {
  // Nobody waits for the attempt; runAttempt keeps the object alive on its own.
  boost::asio::co_spawn(_io, runAttempt(std::move(typed)), boost::asio::detached);
}

boost::asio::awaitable<void> PasswordCodeVm::runAttempt(std::string typed) {
  // An attempt that arrives while one runs returns before it touches the state or the attempted
  // callback.
  if (state()->busy) co_return;
  // Needs a shared_ptr owner, since shared_from_this throws without one. It keeps the object alive
  // until done has run, even if the page goes away.
  auto keep = shared_from_this();
  update([](PasswordCodeState& s) { s.busy = true; });
  if (_ports.attempted) _ports.attempted();
  // Done always clears busy. When failed is set, a refusal sets refused and clears codeError, and
  // any other failure does the reverse. Without failed, both flags keep their last values.
  auto done = [this](bool failed, bool refused = false) {
    update([&](PasswordCodeState& s) {
      s.busy = false;
      if (failed) {
        s.codeError = !refused;
        s.refused = refused;
      }
    });
  };
  if (typed.empty()) {
    done(false);
    co_return;
  }
  std::string upper = typed;
  // Lower-case typing decodes the same as upper case. The original text is still what gets passed
  // to connect.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string address;
  try {
    address = IpCompressor::decompressIp(upper);
  } catch (const std::invalid_argument&) {
    // A typo: no request to an address nobody meant.
    LogUtil::log("pin：" + escapeLogText(typed) + " does not decode");
    done(true);
    co_return;
  }
  const std::string currentIp = state()->currentIp;
  LogUtil::log("pin：" + escapeLogText(typed) + "-" + address + ",current device ip：" + currentIp);
  // Typing the own code ends here with a two-second notice, before the gate is changed or any
  // request is made.
  if (address == currentIp) {
    if (_ports.notice) _ports.notice("supplement.can_not_input_mine_code", 2);
    done(false);
    co_return;
  }
  // The peer answers by registering here; only the address asked may do so.
  _gate.expectPinRegister(address);
  // The outcome stays failed when connect throws, so an exception is handled like an attempt
  // nobody answered.
  auto outcome = CodePairingOutcome::failed;
  try {
    auto connecting = _ports.connect(typed);
    outcome = co_await std::move(connecting);
  } catch (const std::exception& e) {
    LogUtil::log(std::string("connectByPin failed: ") + e.what());
  }
  if (outcome == CodePairingOutcome::paired) {
    if (_ports.backToHome) _ports.backToHome();
    done(false);
  } else {
    // Nobody answers for that address any more.
    _gate.consumePinRegister(address);
    // A refusal is the other person's answer: the code was right, and the page says so.
    done(true, outcome == CodePairingOutcome::refused);
  }
}

}  // namespace kestrow
