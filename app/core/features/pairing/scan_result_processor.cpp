/*
 * Turns a scanned QR text into a pairing. HandleDetection lets one scan through at a time and
 * returns to the home page afterwards. Process offers web links, or it parses the payload into a
 * device and probes its listed local addresses, or its single ip, with heartbeats. It then
 * registers the device nearby, registers this device at the peer, and opens the send or message
 * tab. Each failure shows a notice and returns its own outcome.
 */
#include "core/features/pairing/scan_result_processor.h"

#include <array>
#include <charconv>

#include "core/features/pairing/qr_payload.h"
#include "core/model/bounded_json.h"
#include "core/runtime/log_util.h"
#include "core/runtime/logger.h"

namespace kestrow {

namespace {

const Logger& log() {
  return Logger::named("ReceiveScanCodePage");
}

// The four parts of a dotted IPv4 literal, nothing else accepted.
std::optional<std::array<int, 4>> parseIpv4(std::string_view text) {
  // Each part must be 1 to 3 characters. A missing dot among the first three parts, an empty part
  // or a longer part rejects the whole text.
  std::array<int, 4> parts{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto dot = i < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos || dot == 0 || dot > 3) return std::nullopt;
    const auto part = text.substr(0, dot);
    int value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The whole part must be consumed by the number, so trailing characters fail; so do values
    // above 255.
    if (error != std::errc() || end != part.data() + part.size() || value > 255) return std::nullopt;
    // Leading zeros such as "01" are rejected.
    if (part.size() > 1 && part[0] == '0') return std::nullopt;
    parts[i] = value;
    text.remove_prefix(i < 3 ? dot + 1 : dot);
  }
  return parts;
}

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Empty items are skipped, so ",a,,b," gives a and b, and an empty text gives none.
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const auto end = comma == std::string::npos ? text.size() : comma;
    if (end > start) parts.push_back(text.substr(start, end - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

}  // namespace

bool isPairingProbeAddress(std::string_view address) {
  const auto p = parseIpv4(address);
  if (!p) return false;
  const auto& a = *p;
  // Only 10/8, 172.16/12, 192.168/16 and link-local 169.254/16 pass.
  return a[0] == 10 || (a[0] == 172 && a[1] >= 16 && a[1] <= 31) || (a[0] == 192 && a[1] == 168) ||
         (a[0] == 169 && a[1] == 254);
}

boost::asio::awaitable<ScanOutcome> ScanResultProcessor::handleDetection(std::optional<std::string> text) {
  // A detection that arrives while another is handled returns ignored, without a notice or any
  // navigation.
  if (_handling) co_return ScanOutcome::ignored;
  _handling = true;
  ScanOutcome outcome = ScanOutcome::unreadable;
  try {
    auto processing = process(std::move(text));
    outcome = co_await std::move(processing);
  } catch (const std::exception& e) {
    log().warning("Processing a scanned code failed", e.what());
    _deps.navigator.notice("dialogs.qr.error", 2);
  }
  // This runs after a normal return and after a caught exception alike, so every handled scan ends
  // with backToHome.
  _deps.navigator.backToHome();
  co_return outcome;
}

ScanOutcome ScanResultProcessor::fail(ScanOutcome outcome, const char* key, int seconds) {
  _deps.navigator.notice(key, seconds);
  return outcome;
}

boost::asio::awaitable<ScanOutcome> ScanResultProcessor::process(std::optional<std::string> text) {
  // A missing or empty scan counts as unreadable.
  if (!text || text->empty()) co_return fail(ScanOutcome::unreadable, "dialogs.qr.error", 2);
  log().info("扫码结果:" + escapeLogText(*text));

  // Web addresses are only offered to be opened; they never start a pairing.
  if (text->starts_with("http://") || text->starts_with("https://")) {
    auto offer = _deps.navigator.offerLink(*text);
    co_await std::move(offer);
    co_return ScanOutcome::link;
  }

  Json payload;
  try {
    payload = readBoundedJson(*text);
  } catch (const std::exception&) {
    payload = nullptr;
  }
  // Text that does not parse, or parses to anything but an object, counts as unreadable.
  if (!payload.is_object()) co_return fail(ScanOutcome::unreadable, "dialogs.qr.error", 2);
  // A missing or null ip gets its own outcome and a three-second notice.
  if (!payload.contains("ip") || payload["ip"].is_null()) {
    co_return fail(ScanOutcome::noAddress, "supplement.check_device_net", 3);
  }
  for (const char* key : {"id", "localIps"}) {
    // A missing or null id or localIps becomes empty text, and isSend defaults to true below.
    if (!payload.contains(key) || payload[key].is_null()) payload[key] = "";
  }
  if (!payload.contains("isSend") || payload["isSend"].is_null()) payload["isSend"] = true;
  // The scan time is read once and used in both the device record and the register body.
  const std::int64_t scanTime = _deps.clock.nowMillis();

  Device device;
  bool isSend = true;
  try {
    device = fromJson<Device>(payload);
    // These type checks share the decode's catch, so any decode or type error ends as unreadable.
    if (!payload["isSend"].is_boolean()) throw DecodeError("isSend must be true or false");
    isSend = payload["isSend"].get<bool>();
    if (!payload["localIps"].is_string()) throw DecodeError("localIps must be a text");
  } catch (const std::exception&) {
    co_return fail(ScanOutcome::unreadable, "dialogs.qr.error", 2);
  }
  device.scanTime = scanTime;

  // The listed addresses, at the shower's own port and scheme, one after the other.
  std::vector<std::string> listed = splitList(payload["localIps"].get<std::string>());
  // Only addresses that probeable accepts are probed, at most maxProbedAddresses of them. The
  // first one to answer replaces the device's ip.
  if (!listed.empty()) {
    std::vector<std::string> candidates;
    for (const auto& ip : listed) {
      if (candidates.size() == maxProbedAddresses) break;
      if (_deps.probeable(ip)) candidates.push_back(ip);
    }
    std::string chosen;
    std::string printed;
    for (const auto& ip : candidates) {
      auto probe = _deps.peer.heartbeat(ip, device.port, device.https);
      const bool alive = co_await std::move(probe);
      printed += ip + (alive ? ": 200; " : ": -; ");
      if (alive) {
        chosen = ip;
        break;
      }
    }
    log().info("object --- " + escapeLogText(printed));
    log().info("扫码结果有效的ip：" + escapeLogText(chosen) + ",原始ip" + escapeLogText(device.ip));
    // When none answers, the record's own ip is not tried as a fallback.
    if (chosen.empty()) co_return fail(ScanOutcome::unreachable, "connection.net_error", 3);
    device.ip = chosen;
  } else {
    bool alive = false;
    // An ip that probeable rejects counts as unreachable, without any request being sent.
    if (_deps.probeable(device.ip)) {
      auto probe = _deps.peer.heartbeat(device.ip, device.port, device.https);
      alive = co_await std::move(probe);
    }
    log().info(std::string("scan code checkServer isConnect: ") + (alive ? "true" : "false"));
    if (!alive) co_return fail(ScanOutcome::unreachable, "connection.net_error", 3);
  }

  // The peer is registered nearby before this device registers at it, and that stays so even when
  // the registration then fails.
  auto nearby = _deps.registerNearby(device);
  co_await std::move(nearby);

  const Json body = QrPayload::registerBody(_deps.ownDevice(), _deps.wifiIp(), scanTime);
  // When registering throws, the status stays 0 and refusedByPerson stays false, so the scan ends
  // as registerFailed.
  RegisterAnswer answer;
  try {
    auto registering = _deps.peer.registerAt(device, body);
    answer = co_await std::move(registering);
  } catch (const std::exception& e) {
    log().warning("Registering with " + device.ip + " failed", e.what());
  }
  // The other person's answer, no fault of the network: the person here is told so.
  if (answer.refusedByPerson) co_return fail(ScanOutcome::refused, "pairing_confirm.refused", 3);
  if (answer.status != 200) co_return fail(ScanOutcome::registerFailed, "connection.net_error", 3);

  // For the message tab, the device is added to the chat, and that is awaited before paired is
  // returned.
  if (isSend) {
    _deps.navigator.showTab(HomeTab::send);
  } else {
    _deps.navigator.showTab(HomeTab::msg);
    auto chat = _deps.addChatDevice(device);
    co_await std::move(chat);
  }
  co_return ScanOutcome::paired;
}

}  // namespace kestrow
