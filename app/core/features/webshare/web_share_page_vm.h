#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/features/home/home_page_controller.h"
#include "core/features/webshare/web_share_server.h"
#include "core/model/cross_file.h"
#include "core/model/network_state.h"
#include "core/persistence/settings_state.h"
#include "core/runtime/notifier.h"
#include "core/runtime/scheduler.h"
#include "core/runtime/subscription.h"

namespace kestrow {

enum class WebSharePhase { initializing, running, stopping, error };

// One address at which a browser reaches the share.
struct WebShareAddress {
  std::string ip;
  std::string url;     // always "http://ip:port"
  std::string qrData;  // the url, with "/?pin=" and the encoded PIN when the share has one
  bool wifi = false;

  bool operator==(const WebShareAddress&) const = default;
};

// One browser that asked for the files.
struct WebShareRequest {
  std::string sessionId;
  std::string deviceInfo;  // the browser's own label: shown as plain text
  std::string ip;
  bool waiting = false;  // the browser waits for accept or decline
  // "mac", "android", "ios" or "windows" by the first of those systems the label names; none else.
  std::optional<std::string> devicePicture;

  bool operator==(const WebShareRequest&) const = default;
};

// What the web share page shows.
struct WebSharePageState {
  WebSharePhase phase = WebSharePhase::initializing;
  std::optional<std::string> errorText;
  bool hasShare = false;
  bool autoAccept = false;
  std::optional<std::string> pin;
  std::vector<WebShareAddress> addresses;
  std::vector<WebShareRequest> requests;
  int pendingRequests = 0;
  // A browser is being served (waiting for an answer or downloading): only then does leaving the
  // page interrupt a transfer, so only then is the warning shown.
  bool transferInProgress = false;

  bool operator==(const WebSharePageState&) const = default;
};

struct WebSharePageDeps {
  WebShareServer& server;
  Notifier<SettingsState>& settings;
  Notifier<NetworkState>& network;
  boost::asio::any_io_executor executor;
  // The waits of the start and of leaving.
  Scheduler scheduler;
  std::function<bool(const std::string& ip)> isWifiIp;
};

// The web share page's flow and state: while the page is shown the server runs without TLS with a
// share of the page's files; browsers' requests are accepted or declined one by one or automatically;
// leaving restores the server. Created on any thread; every other member runs on the core loop.
//
// A web share never outlives its page: a start still waiting when the page goes away (or when a newer
// start or the back navigation took over) does nothing, and the disposal's restart with TLS follows
// every restart this page made, because all of them run on the core loop in order.
class WebSharePageVm : public Notifier<WebSharePageState>,
                       public std::enable_shared_from_this<WebSharePageVm> {
 public:
  static constexpr std::chrono::milliseconds startDelay{500};
  static constexpr std::chrono::milliseconds leaveDelay{250};

  WebSharePageVm(WebSharePageDeps deps, std::vector<CrossFile> files);
  ~WebSharePageVm() override;

  // After the page's first frame: starts observing and runs the start sequence.
  void start();
  void onLifecycle(AppLifecycleState state);
  // Back navigation: stops the share, restores the server from the settings, then calls `leave`.
  void back(std::function<void()> leave);
  // The page is gone: the server goes back to TLS without the share, without waiting.
  void dispose();

  void toggleAutoAccept();
  void accept(const std::string& sessionId);
  void decline(const std::string& sessionId);

  // The address a browser opens, and the QR data for it.
  static std::string shareUrl(const std::string& ip, std::int64_t port);
  static std::string qrData(const std::string& url, const std::optional<std::string>& pin);
  static std::optional<std::string> devicePicture(const std::string& deviceInfo);

 private:
  void runStartSequence();
  void finishStart(std::uint64_t generation, std::optional<bool> autoAccept, std::optional<std::string> pin);
  void checkInForeground();
  void setPhase(WebSharePhase phase, std::optional<std::string> errorText = std::nullopt);
  void refresh();

  WebSharePageDeps _deps;
  std::vector<CrossFile> _files;
  WebSharePhase _phase = WebSharePhase::initializing;
  std::optional<std::string> _errorText;
  // Bumped by every start, by the back navigation and by the disposal: a wait that wakes to another
  // generation has been overtaken and does nothing.
  std::uint64_t _generation = 0;
  bool _started = false;
  bool _disposed = false;
  Subscription _serverSubscription;
  Subscription _networkSubscription;
};

}  // namespace kestrow
