#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/model/file_dto.h"
#include "core/model/ordered_map.h"
#include "core/model/transferred_files.h"

namespace kestrow {

// The user's answer to an offer: the chosen files (id to the name to save under), or none when the
// offer was declined. An empty choice takes nothing (a text message is taken in that way).
using OfferDecision = std::optional<OrderedMap<std::string>>;

// What the receiving side tells the user, and the one thing it asks: what to do with an offer. The
// transfer feature turns these into pages and dialogs; the receiving side never names a screen.
// Called on the core loop.
class ReceiveFlowPort {
 public:
  virtual ~ReceiveFlowPort() = default;

  // An offer arrived that the user answers: the window comes to the front first.
  virtual void bringWindowForward() = 0;
  // The offer of `sessionId` waits for the user; `decide` gets the answer, at most once, on the core
  // loop, and tells whether the offer still waited for it (false: the sender withdrew it meanwhile).
  // `autoFinish` is what the sender asked for the progress page, none when it did not say.
  virtual void offerAwaitsDecision(const std::string& sessionId, std::optional<bool> autoFinish,
                                   std::function<bool(OfferDecision)> decide) = 0;
  // The sender withdrew its offer while the user was still deciding.
  virtual void senderCancelledWhileWaiting() = 0;
  // Quick save took every file without asking; the uploads start now.
  virtual void quickSaveStarted(const std::string& sessionId, std::optional<bool> autoFinish) = 0;
  // Quick save stored every file (`files`, as offered); `chat` when they came from the chat view.
  virtual void quickSaveFinished(bool chat, std::shared_ptr<const TransferredFiles> files) = 0;
  // A session that no page asked about ended without finishing (cancelled, failed, left idle), or an
  // ended one that a new offer replaces: its receive or progress page has nothing left to show.
  virtual void unshownSessionEnded() = 0;
};

}  // namespace kestrow
