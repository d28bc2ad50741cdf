#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/model/cross_file.h"
#include "core/model/device.h"
#include "core/model/ordered_map.h"
#include "core/model/send_session_state.h"
#include "core/net/send/send_file_observer.h"
#include "core/net/send/send_flow_port.h"
#include "core/net/send/send_ports.h"
#include "core/runtime/clock.h"
#include "core/runtime/notifier.h"

namespace kestrow {

// The tokens a receiver gave for the accepted files of a session, by file id.
using SendTokens = std::unordered_map<std::string, std::string>;

// Every outgoing session by its own id, in the order they were started.
using SendSessions = OrderedMap<SendSessionState>;

// An answer of the peer that is not a success: kept whole so the user sees the peer's own message.
class PeerAnswerError : public std::runtime_error {
 public:
  PeerAnswerError(int status, std::string body);
  int status() const { return _status; }
  const std::string& body() const { return _body; }

 private:
  int _status;
  std::string _body;
};

struct SendOptions {
  // The pause between a 401 and the PIN dialog, so the send page can show the peer's answer first.
  std::chrono::milliseconds pinDialogDelay{500};
  // Progress of one file is published at most this often.
  std::chrono::milliseconds progressInterval{100};
};

// The sending half of a transfer: offers the chosen items to a peer, asks for the peer's PIN when it
// wants one, uploads the accepted files one after another, and lets either side cancel. Sessions are
// held as whole records; every change publishes a new map. Used on the core loop only.
class SendNotifier : public Notifier<SendSessions> {
 public:
  // `flow` shows the session to the user and asks for the peer's PIN.
  SendNotifier(boost::asio::any_io_executor executor, SendPorts& ports, SendFlowPort& flow,
               const Clock& clock = Clock::system(), SendOptions options = {});

  // Offers `files` to `target` and, once some are accepted, uploads them. Completes when the offer
  // was refused or failed, or when the last upload ended. Never throws for a peer's answer or a
  // network failure: those become the session's status. With `chat` the uploads are marked as the
  // chat's ("isChat") and each accepted file's outcome is told to it. With `pin` the offer carries the
  // peer's PIN the person gave just before for the same send; the person is asked only when the peer
  // refuses it.
  boost::asio::awaitable<void> startSession(bool background, std::vector<CrossFile> files, Device target,
                                            bool autoFinish = false,
                                            std::shared_ptr<SendFileObserver> chat = nullptr,
                                            std::optional<std::string> pin = std::nullopt);
  // The same for files held elsewhere (a selection of thousands is not copied for it).
  boost::asio::awaitable<void> startSession(bool background,
                                            std::shared_ptr<const std::vector<CrossFile>> files,
                                            Device target, bool autoFinish = false,
                                            std::shared_ptr<SendFileObserver> chat = nullptr,
                                            std::optional<std::string> pin = std::nullopt);
  // Uploads one file of a session; false when the session is gone or no longer sending.
  boost::asio::awaitable<bool> sendFile(std::string fileId, std::string sessionId);

  // Stops the request in flight, tells the peer (best effort) and removes the session.
  void cancelSession(const std::string& sessionId);
  // The peer cancelled: stops the request in flight; the session stays for its page to close.
  void cancelSessionByReceiver(const std::string& sessionId);
  void closeSession(const std::string& sessionId);
  void clearAllSessions();

  // How a chat message went: delivered on 200; otherwise whether the peer answered at all (it is
  // there, though it refused the text or the person closed its PIN dialog) or could not be reached.
  struct MessageDelivery {
    bool delivered = false;
    bool peerAnswered = false;
    // The person closed the PIN dialog: the send was given up.
    bool pinCancelled = false;
    // The PIN the peer took, when it asked for one.
    std::optional<std::string> pin;
    explicit operator bool() const { return delivered; }
  };

  // Posts a chat message (a JSON text) to the peer at its own scheme and port, asking the person for the
  // peer's receive PIN while it answers 401. Delivered on 200; not on any other answer, a failure, or
  // the PIN dialog closed.
  boost::asio::awaitable<MessageDelivery> sendMessage(std::string message, Device peer);

  // The text shown for a failed offer or upload: "[status] message" for a peer's answer, else the
  // error's readable text (ReadableError).
  static std::string humanErrorMessage(std::exception_ptr error);

  const SendSessionState* session(const std::string& sessionId) const { return state()->find(sessionId); }

 private:
  // What the uploads of one session share: the connection kept open to the peer, and the next
  // file's body, opened while the current upload waits for its answer.
  struct SessionUploads;

  template <class Change>
  bool updateSession(const std::string& sessionId, Change&& change);
  boost::asio::awaitable<void> uploadAll(std::string sessionId, SendTokens tokens);
  boost::asio::awaitable<bool> uploadFile(std::string fileId, std::string sessionId, SessionUploads* uploads);
  void prepareNext(const std::string& sessionId, SessionUploads& uploads) const;
  // Posts the cancel notice without waiting for it; `then` is cancelled once it is answered or failed.
  void notifyPeerOfCancel(const SendSessionState& session, std::shared_ptr<CancelToken> then);

  boost::asio::any_io_executor _executor;
  SendPorts& _ports;
  SendFlowPort& _flow;
  const Clock& _clock;
  SendOptions _options;
  // The chat of each session started from one, by session id.
  std::unordered_map<std::string, std::shared_ptr<SendFileObserver>> _chatSessions;
};

}  // namespace kestrow
