#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/model/device.h"
#include "core/model/send_mode.h"
#include "core/persistence/history_actions.h"

namespace kestrow {

class HttpClient;

// What the sending side needs of the rest of the system: the client collection, the own device, the
// settings, the progress, the send history and the selection. The composition binds each to its real
// holder; tests implement the ones they look at and leave the others inert. What the user sees goes
// through SendFlowPort instead. Called on the core loop.
class SendPorts {
 public:
  virtual ~SendPorts() = default;

  // The client for offers and uploads (long time-outs) and the one for short notices (cancel, chat).
  virtual std::shared_ptr<const HttpClient> transferClient() = 0;
  virtual std::shared_ptr<const HttpClient> discoveryClient() = 0;
  // This device as it presents itself to peers, and its id (none before it is known).
  virtual Device ownDevice() = 0;
  virtual std::optional<std::string> deviceUuid() = 0;
  virtual SendMode sendMode() = 0;
  // The progress of one file of one session, 0 to 1.
  virtual void setProgress(const std::string& fileId, const std::string& sessionId, double progress) = 0;
  virtual void removeProgress(const std::string& sessionId) = 0;
  virtual void removeAllProgress() = 0;
  // Stores the entry before it returns.
  virtual void addSendHistory(const AddSendHistoryEntryAction& entry) = 0;
  // ClearSelectionAction on the sending selection.
  virtual void clearSelection() = 0;
};

}  // namespace kestrow
