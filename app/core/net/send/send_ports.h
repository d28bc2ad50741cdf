#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/model/device.h"
#include "core/model/send_mode.h"
#include "core/persistence/history_actions.h"

namespace kestrow {

class HttpClient;

// What the sending side needs of the rest of the system. The composition root binds each hook to
// the real holder (client collection, own device, settings, progress, send history, selection); tests
// bind only what they look at. What the user sees goes through SendFlowPort instead. Every hook is
// called on the core loop.
struct SendPorts {
  // The client for offers and uploads (long time-outs) and the one for short notices (cancel, chat).
  std::function<std::shared_ptr<const HttpClient>()> transferClient;
  std::function<std::shared_ptr<const HttpClient>()> discoveryClient;
  // This device as it presents itself to peers, and its id (none before it is known).
  std::function<Device()> ownDevice;
  std::function<std::optional<std::string>()> deviceUuid;
  std::function<SendMode()> sendMode;
  // The progress of one file of one session, 0 to 1.
  std::function<void(const std::string& fileId, const std::string& sessionId, double progress)> setProgress;
  std::function<void(const std::string& sessionId)> removeProgress;
  std::function<void()> removeAllProgress;
  // Stores the entry before it returns.
  std::function<void(const AddSendHistoryEntryAction&)> addSendHistory;
  // ClearSelectionAction on the sending selection.
  std::function<void()> clearSelection;
};

}  // namespace kestrow
