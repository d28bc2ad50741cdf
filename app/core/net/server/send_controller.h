#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/i18n/translations.h"
#include "core/model/cross_file.h"
#include "core/model/device_info_result.h"
#include "core/net/files/file_io_pool.h"
#include "core/net/server/pin_attempt_guard.h"
#include "core/net/server/server_service.h"
#include "core/persistence/settings_state.h"
#include "core/runtime/clock.h"
#include "core/runtime/notifier.h"
#include "core/runtime/subscription.h"

namespace kestrow {

class HttpRequest;
class WebSendResponseChannel;
struct RunningDownload;

// What the web share reads of the rest of the system; every hook is called on the core loop.
struct SendControllerPorts {
  std::function<DeviceInfoResult()> deviceInfo;
  std::function<std::string()> deviceUuid;
  // The texts of the current locale; "/i18n.json" follows the application's language.
  std::function<std::shared_ptr<const Translations>()> translations;
};

struct SendControllerOptions {
  // The same limit as the receive PIN: 5 wrong PINs from one address, then a minute's wait.
  PinAttemptGuard::Limits pinLimits;
  // A download reads the next piece from disk while the previous one is written to the socket.
  std::size_t chunkSize = 1024 * 1024;
  // Each running download holds two pieces; beyond this many at once a download is refused (503).
  // One browser address holds at most `maxDownloadsPerAddress` of them, so that a few browsers that
  // never read cannot take every slot (it takes 11 addresses to fill them all). Six is what a browser
  // opens to one host at once: the page's "download all" never meets the limit.
  std::size_t maxConcurrentDownloads = 64;
  std::size_t maxDownloadsPerAddress = 6;
  // A download whose browser has taken no byte for this long (on the controller's clock) is cut, and
  // its slot freed. Taken means acknowledged: the socket's queue of unacknowledged bytes shrinks, or
  // it had room for more, so a browser that reads however slowly is never cut.
  std::chrono::milliseconds downloadStallTimeout{15'000};
  // With every slot taken, a new download takes the slot of the download that has been stalled
  // longest (for at least this long), from an address that holds at least as many slots as the new
  // one's will: browsers that never read cannot keep others waiting until they are cut.
  std::chrono::milliseconds stalledSlotTakeover{3'000};
  // A session request waits this long (on the controller's clock) for the person's answer, then is
  // refused as a decline is; at
  // most `maxWaitingRequests` wait at once (further ones are refused at once, 503), so browsers that
  // are never answered cannot hold the server's connections.
  std::chrono::milliseconds waitingTimeout{120'000};
  std::size_t maxWaitingRequests = 32;
  // A session whose browser has asked nothing for this long, with no download under way, ends: it
  // leaves the person's list and what it held goes. The page keeps its session while it is open by
  // asking again every 20 s; a browser that comes back later asks anew.
  std::chrono::milliseconds sessionIdleTimeout{60'000};
};

// The web share: lets a browser on the LAN download the shared items without the application. Serves
// the browser page with its scripts, images and texts, the session request (PIN, the user's answer or
// auto-accept) and the download of each file, on the same server as the receive routes. One session
// per browser address; all state lives in the server state's `webSendState`, which a server restart
// drops. Lives on the core loop.
class SendController : public std::enable_shared_from_this<SendController> {
 public:
  SendController(ServerService& server, Notifier<SettingsState>& settings, SendControllerPorts ports,
                 FileIoPool& pool, const Clock& clock = Clock::system(), SendControllerOptions options = {});
  ~SendController();

  // Shares the items (replacing any earlier share) on the running server; nothing without one.
  void initializeWebSend(const std::vector<CrossFile>& items);
  // The user's answer to a waiting browser; nothing unless that session still waits.
  void acceptRequest(const std::string& sessionId);
  void declineRequest(const std::string& sessionId);

  void installRoutes(SimpleServerRouteBuilder& routes, const ServerRouteContext& context);
  static RouteInstaller installer(std::shared_ptr<SendController> controller);

  // The paths of the images the page may load, in registration order.
  static const std::vector<std::string>& imagePaths();

  // The "content-disposition" value for a shared file name: "/" becomes "-", control characters go,
  // and the rest is percent-encoded as a URI component.
  static std::string contentDisposition(const std::string& fileName);

 private:
  boost::asio::awaitable<void> servePage(HttpRequest& request, std::string asset, std::string contentType);
  boost::asio::awaitable<void> serveImage(HttpRequest& request, std::string asset);
  boost::asio::awaitable<void> serveTexts(HttpRequest& request);
  boost::asio::awaitable<void> prepareDownload(HttpRequest& request, ServerRouteContext context);
  boost::asio::awaitable<void> download(HttpRequest& request);
  boost::asio::awaitable<void> streamFile(HttpRequest& request, WebSendFile file);
  // Whether a download from `address` may start now; may cut a stalled one to make room.
  bool admitDownload(const std::string& address);
  bool downloadsFrom(const std::string& address) const;

  void answer(const std::string& sessionId, bool accepted);
  // Ends the waits that lost their session (declined elsewhere, replaced, or the share went away).
  void onServerState();
  // The browser of this session was heard from now; starts the sweep of quiet sessions if none runs.
  void sessionSeen(const std::string& sessionId, const boost::asio::any_io_executor& executor);
  // Ends the sessions that have been quiet too long; the time until the next may be, or none when
  // no session is left to watch.
  std::optional<std::chrono::milliseconds> sweepQuietSessions();
  Json sessionAnswer(const ServerRouteContext& context, const std::string& sessionId,
                     const WebSendState& share) const;

  ServerService& _server;
  Notifier<SettingsState>& _settings;
  SendControllerPorts _ports;
  FileIoPool& _pool;
  const Clock& _clock;
  SendControllerOptions _options;
  PinAttemptGuard _pins;
  std::vector<std::shared_ptr<WebSendResponseChannel>> _waiting;
  // The downloads under way, each holding one slot until it ends or is cut.
  std::vector<std::shared_ptr<RunningDownload>> _downloads;
  // When each accepted session's browser was last heard from, on the controller's clock.
  std::map<std::string, std::chrono::steady_clock::time_point> _lastSeen;
  bool _sweeping = false;
  Subscription _serverSubscription;
};

}  // namespace kestrow
