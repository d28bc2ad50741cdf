#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/model/device.h"
#include "core/model/file_dto.h"
#include "core/model/ordered_map.h"
#include "core/model/receive_session_state.h"
#include "core/model/send_session_state.h"
#include "core/net/files/file_io_pool.h"
#include "core/net/files/file_saver.h"
#include "core/net/server/pin_attempt_guard.h"
#include "core/net/server/receive_flow_port.h"
#include "core/net/server/server_service.h"
#include "core/persistence/favorite_device.h"
#include "core/persistence/history_actions.h"
#include "core/persistence/settings_state.h"
#include "core/runtime/clock.h"
#include "core/runtime/notifier.h"
#include "core/runtime/subscription.h"

namespace kestrow {

class HttpClient;
class HttpRequest;

// What the receive session needs of the rest of the system: favourites, histories, progress, the
// selection, the directories, the client and the sending side. The composition binds each to its
// real holder; tests implement the ones they look at and leave the others inert. What the user sees
// and decides goes through ReceiveFlowPort instead. Called on the core loop.
class ReceivePorts {
 public:
  virtual ~ReceivePorts() = default;

  virtual std::vector<FavoriteDevice> favorites() = 0;
  // True when the request proves that the peer holds the fingerprint it claims (its client
  // certificate hashes to it). A favourite's name is shown for an offer only then; otherwise the
  // peer's own alias is shown.
  virtual bool fingerprintProven(const HttpRequest& request, const std::string& fingerprint) = 0;
  // Stores the entry before it returns.
  virtual void addReceiveHistory(const AddHistoryEntryAction& entry) = 0;
  virtual void setProgress(const std::string& fileId, const std::string& sessionId, double progress) = 0;
  virtual void removeProgress(const std::string& sessionId) = 0;
  // SelectedReceivingFilesNotifier.setFiles with the offered files.
  virtual void setReceiveSelection(const std::vector<FileDto>& files) = 0;
  // Where files go when no destination is set (the documents directory), and the cache directory.
  virtual std::string defaultDestination() = 0;
  virtual std::string cacheDirectory() = 0;
  // The client for the cancel notice to a sender; none sends no notice.
  virtual std::shared_ptr<const HttpClient> discoveryClient() = 0;
  // The sending side: its sessions, and the peer's cancel of one of them.
  virtual std::vector<SendSessionState> sendSessions() = 0;
  virtual void cancelSendSessionByReceiver(const std::string& sessionId) = 0;
  // Records a file received from the chat view in the sender's chat (sendFileMsg). `sender` is the
  // offer's sender at the upload's address, with the fingerprint the upload's client certificate
  // proved (empty when none): the chat decides the author from these, as for texts.
  virtual void sendFileMsg(const std::string& path, const std::string& fileName, const Device& sender) = 0;
};

struct ReceiveOptions {
  FileSaverOptions saver;
  PinAttemptGuard::Limits pinLimits;
  // An offer is a small JSON object; one with more files than this is refused as malformed.
  std::size_t maxOfferBytes = 16 * 1024 * 1024;
  std::size_t maxOfferFiles = 100'000;
  // Each running upload holds two chunk buffers; beyond this many at once an upload is refused.
  std::size_t maxConcurrentUploads = 16;
  // An accepted session with files still to come in which nothing new is stored for this long ends
  // as failed, its running uploads with it. The time counts from the answer, from the start and end
  // of each upload and from each write: a sender begins at once and goes on at once with its next
  // file, so one that never begins, or stops between two files, would otherwise hold off every later
  // offer, each time it offers again. Bytes written count, not bytes read, so neither does one that
  // trickles a huge file. The same time as the rate window of a running upload.
  std::chrono::milliseconds idleTimeout{30'000};
  // An upload that brings fewer than `minUploadBytesPerSecond` times `uploadRateWindow` bytes within
  // the last `uploadRateWindow` (on the injected clock, looked at every `idleCheckInterval`) is cut
  // and ends its session: a trickle no LAN link sends would otherwise hold the one session for hours
  // (the server's own floor of a few KiB a second still lets it through). An honest slow link brings
  // hundreds of KiB a second; the window lets it stall for a while.
  std::uint64_t minUploadBytesPerSecond = 32 * 1024;
  std::chrono::milliseconds uploadRateWindow{30'000};
  // How often the idle time of an accepted session and the rate of its uploads are looked at.
  std::chrono::milliseconds idleCheckInterval{5'000};
  // The offers of a device whose session was cut for either rule above are refused for this long
  // after the cut. The cut frees the receiver, but a sender that offers again every second would take
  // it back at once, before any other device that waits for it, and be cut again 30 s later.
  std::chrono::milliseconds cutSenderRefusal{60'000};
  // At most this many such addresses are kept; past it the one whose refusal ends first goes.
  std::size_t maxRefusedSenders = 64;
};

// The receiving half of a transfer: a peer offers files, the user accepts all, some or none, the
// peer uploads each accepted file, and the session ends finished, with errors, cancelled or closed.
// The session lives in the server state from the offer until it is closed. A session the receive page
// was opened for is closed by that page (closeSession), so an ended one stays for the user to read;
// one no page shows (quick save) is closed as soon as it ends. Lives on the core loop.
class ReceiveController : public std::enable_shared_from_this<ReceiveController> {
 public:
  // `flow` shows offers to the user and hears the answers.
  ReceiveController(ServerService& server, Notifier<SettingsState>& settings, ReceivePorts& ports,
                    ReceiveFlowPort& flow, FileIoPool& pool, boost::asio::any_io_executor executor,
                    const Clock& clock = Clock::system(), ReceiveOptions options = {});
  ~ReceiveController();

  // Adds the offer, upload and cancel routes (v1 and v2) to the table of one server start.
  void installRoutes(SimpleServerRouteBuilder& routes, const ServerRouteContext& context);
  static RouteInstaller installer(std::shared_ptr<ReceiveController> controller);

  // The receive page's answers; ignored unless an offer waits for one.
  void acceptFileRequest(OrderedMap<std::string> selection);
  void declineFileRequest();
  // Removes the session (and its progress). An offer that still waits is answered 500.
  void closeSession();
  // The receiver's cancel: tells the sender (without waiting) and closes the session.
  void cancelSession();
  // Checks the "pin" of a request against the receive PIN, when one is set (allowed otherwise). Offers
  // and chat texts share it, so guesses through either count against one budget.
  PinAttemptGuard::Verdict checkReceivePin(const HttpRequest& request);

 private:
  boost::asio::awaitable<void> prepareUpload(HttpRequest& request, int version, ServerRouteContext context);
  boost::asio::awaitable<void> upload(HttpRequest& request, int version);
  boost::asio::awaitable<void> cancel(HttpRequest& request, int version);
  void quickSaveFinish(const std::string& sessionId, bool chat, OrderedMap<ReceivingFile> files);
  // Removes the session; its running uploads are cut at once or, without `cutUploadsNow`, left to
  // the caller.
  void removeSession(bool cutUploadsNow);
  // Tells the sender that the receiver canceled `sessionId`, then cuts the session's uploads.
  static boost::asio::awaitable<void> tellSenderThenCut(std::weak_ptr<ReceiveController> weak,
                                                        std::shared_ptr<const HttpClient> client,
                                                        std::string url,
                                                        std::optional<std::string> fingerprint,
                                                        std::string sessionId);

  // Session changes: each reads the current state and publishes its replacement at once.
  const ReceiveSessionState* session() const;
  void updateSession(const std::function<void(ReceiveSessionState&)>& change);
  // `savedName` replaces the name the file was to get, when it took another (a numbered one).
  void fileFinished(const std::string& sessionId, const std::string& fileId, FileStatus status,
                    std::optional<std::string> path, std::optional<std::string> errorMessage,
                    std::optional<std::string> savedName = std::nullopt);
  // After an upload: finishes the session when no file is open any more; true when it did.
  bool completeIfDone(const std::string& sessionId);
  // What the history keeps of the offered file.
  struct SavedFile {
    const std::string& name;
    FileType type;
    std::int64_t size;
  };
  // The session, the history and the progress of an upload whose file has its name.
  void recordSaved(const std::string& sessionKey, const std::string& id, const std::string& path,
                   const std::string& desiredName, const SavedFile& offered, const std::string& senderAlias,
                   const std::optional<Device>& chatSender);
  // Every change of a file's status goes through here, to keep the tally.
  void setFileStatus(const ReceiveSessionState& session, ReceivingFile& file, FileStatus status);
  // The sender withdrew its offer or stopped its uploads; `how` is for the log.
  void cancelBySender(const std::string& how);
  // Wrong PINs spent the total budget: the log and the receive tab say so until the lock ends.
  void pinLockStarted(std::chrono::steady_clock::time_point until);
  void setPinGuessers(std::int64_t addresses);
  void onServerState();
  // Closes an ended session that no page shows; true when none is left. A quick save's progress page
  // keeps a session that did not finish whole, to say how it ended, until the person leaves it or
  // `newOffer` comes for the one session; an offer withdrawn before it was answered gives way to a
  // new offer too.
  bool closeIfEndedAndUnshown(bool newOffer = false);
  // Logs how the session ended: at warning level, with the reason, when it failed or its sender
  // cancelled it; else as information.
  void logSessionEnd(const std::string& sessionId, SessionStatus status, const std::string& how) const;
  // Ends the accepted session as failed when nothing happened in it for the idle time-out.
  void failIfIdle(const std::string& sessionId);
  // Ends the accepted session with its open files failed for `reason`, and cuts its running uploads.
  void failSession(const std::string& sessionId, const std::string& reason);
  void watchIdle(const std::string& sessionId);
  // Until the watcher's next look: the check interval, or less when the idle time runs out sooner.
  std::chrono::milliseconds untilNextIdleLook() const;
  void touch() { _lastActivity = _clock.steadyNow(); }
  // Refuses the offers of `ip` for the refusal time, for `reason` (why its session was cut).
  void refuseSender(const std::string& ip, const std::string& reason);
  // Why and for how much longer offers from `ip` are refused; none when they are taken.
  struct SenderRefusal {
    std::string ip;
    std::chrono::steady_clock::time_point until;
    std::string reason;
  };
  const SenderRefusal* refusalOf(const std::string& ip);

  ServerService& _server;
  // The server service may go before this controller while a request or a watcher still holds it.
  std::shared_ptr<const bool> _serverAlive;
  Notifier<SettingsState>& _settings;
  ReceivePorts& _ports;
  ReceiveFlowPort& _flow;
  FileSaver _saver;
  boost::asio::any_io_executor _executor;
  const Clock& _clock;
  ReceiveOptions _options;
  PinAttemptGuard _pins;
  // The channel of the offer that waits for the user, to end its wait when the session goes away
  // some other way (a server stop).
  std::shared_ptr<ReceiveResponseChannel> _waiting;
  // The files whose upload runs, by session and file id (one entry per running upload): a small file
  // is not published as "sending", and a second upload of it is refused all the same.
  struct RunningUpload {
    HttpRequest* request;  // valid while the entry exists
    std::string sessionId;
    std::string fileId;
    std::shared_ptr<std::uint64_t> read;
    // The bytes read by each look at the upload, the oldest first: the first is its start, and none
    // older than the one just before the rate window is kept.
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> samples;
    // Why the controller ended the upload's session while it ran: the file fails for that, not for
    // the broken read that follows.
    std::optional<std::string> cutFor;
    // Aborted already (and said so in the log).
    bool dropped = false;
  };
  std::unordered_map<std::string, RunningUpload> _uploadsRunning;
  // Cuts the running uploads that their session no longer wants; one that brought too little within
  // the rate window ends its session.
  void dropUnwantedUploads();
  // Cuts the running uploads of a session that ended (by either side), at once: each fails for
  // `reason`, and none of them goes on writing or names its file.
  void cutUploads(const std::string& sessionId, const std::string& reason);
  // The reason a running upload is too slow, none while it keeps the rate. Takes a sample.
  std::optional<std::string> tooSlow(RunningUpload& upload, std::chrono::steady_clock::time_point now) const;
  std::optional<std::string> _knownSession;
  // The session the receive page was opened for: that page closes it.
  std::optional<std::string> _shownSession;
  // The session quick save took: its progress page shows how it ended unless it finished whole.
  std::optional<std::string> _quickSaveSession;
  // The session whose offer its sender withdrew before it was answered.
  std::optional<std::string> _withdrawnOffer;
  std::chrono::steady_clock::time_point _lastActivity;
  // The senders whose session was cut and whose refusal has not ended yet (a few at most: each cut
  // takes a session of at least the idle time).
  std::vector<SenderRefusal> _refusedSenders;
  Subscription _serverSubscription;
  // The open (queued or arriving) and failed files of the accepted session, kept as their statuses
  // change: the end of a session of many thousands of files is seen without a walk over all of them.
  struct FileTally {
    std::string sessionId;
    std::size_t open = 0;
    std::size_t failed = 0;
  };
  FileTally _tally;
};

}  // namespace kestrow
