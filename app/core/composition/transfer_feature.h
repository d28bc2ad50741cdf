#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/composition/network_feature.h"
#include "core/composition/peer_route_effects.h"
#include "core/composition/store_feature.h"
#include "core/features/home/home_tab_switch.h"
#include "core/features/transfer/receive_flow.h"
#include "core/features/transfer/send_flow.h"
#include "core/net/files/file_io_pool.h"
#include "core/net/send/progress_notifier.h"
#include "core/net/send/selected_receiving_files_notifier.h"
#include "core/net/send/selected_sending_files_notifier.h"
#include "core/net/send/send_notifier.h"
#include "core/net/server/receive_controller.h"
#include "core/runtime/clock.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// The receiving side of a transfer over the given ports: the flow that shows offers to the user, and
// the controller, whose routes go onto the server at its next start.
struct ReceiveFeatureDeps {
  boost::asio::any_io_executor executor;
  ServerService& server;
  Notifier<SettingsState>& settings;
  ReceivePorts& ports;
  UiPort& ui;
  HomeTabSwitch& tabs;
  FileIoPool& pool;
  // Reaches the screens that listen on the event bus (history, chat).
  std::function<void(AnyEvent)> fireEvent;
};

class ReceiveFeature {
 public:
  // `clock` and `options` are the app's own unless a test shortens them.
  explicit ReceiveFeature(ReceiveFeatureDeps deps, const Clock& clock = Clock::system(),
                          ReceiveOptions options = {});
  ReceiveFeature(const ReceiveFeature&) = delete;
  ReceiveFeature& operator=(const ReceiveFeature&) = delete;

  ReceiveController& controller() { return *_controller; }
  ReceiveFlow& flow() { return _flow; }

 private:
  ReceiveFlow _flow;
  std::shared_ptr<ReceiveController> _controller;
};

// The receive side's hooks bound to the app's holders.
struct AppReceivePortsDeps {
  FavoritesService& favorites;
  ReceiveHistoryService& history;
  ProgressNotifier& progress;
  SelectedReceivingFilesNotifier& selection;
  NetworkFeature& network;
  SendNotifier& sender;
  ChatController& chats;
  std::filesystem::path documentsDir;
  std::filesystem::path cacheDir;
};

class AppReceivePorts final : public ReceivePorts {
 public:
  explicit AppReceivePorts(AppReceivePortsDeps deps) : _deps(std::move(deps)) {}

  std::vector<FavoriteDevice> favorites() override;
  // Proven only by a client certificate with that fingerprint in the TLS handshake of this request.
  bool fingerprintProven(const HttpRequest& request, const std::string& fingerprint) override;
  void addReceiveHistory(const AddHistoryEntryAction& entry) override;
  void setProgress(const std::string& fileId, const std::string& sessionId, double progress) override;
  void removeProgress(const std::string& sessionId) override;
  void setReceiveSelection(const std::vector<FileDto>& files) override;
  std::string defaultDestination() override;
  std::string cacheDirectory() override;
  std::shared_ptr<const HttpClient> discoveryClient() override;
  std::vector<SendSessionState> sendSessions() override;
  void cancelSendSessionByReceiver(const std::string& sessionId) override;
  void sendFileMsg(const std::string& path, const std::string& fileName, const Device& sender) override;

 private:
  AppReceivePortsDeps _deps;
};

// The send side's hooks bound to the app's holders.
class AppSendPorts final : public SendPorts {
 public:
  AppSendPorts(NetworkFeature& network, SettingsService& settings, ProgressNotifier& progress,
               SendHistoryService& history, SelectedSendingFilesNotifier& selection)
      : _network(network),
        _settings(settings),
        _progress(progress),
        _history(history),
        _selection(selection) {}

  std::shared_ptr<const HttpClient> transferClient() override;
  std::shared_ptr<const HttpClient> discoveryClient() override;
  Device ownDevice() override;
  std::optional<std::string> deviceUuid() override;
  SendMode sendMode() override;
  void setProgress(const std::string& fileId, const std::string& sessionId, double progress) override;
  void removeProgress(const std::string& sessionId) override;
  void removeAllProgress() override;
  void addSendHistory(const AddSendHistoryEntryAction& entry) override;
  void clearSelection() override;

 private:
  NetworkFeature& _network;
  SettingsService& _settings;
  ProgressNotifier& _progress;
  SendHistoryService& _history;
  SelectedSendingFilesNotifier& _selection;
};

struct TransferFeatureDeps {
  boost::asio::any_io_executor executor;
  UiPort& ui;
  HomeTabSwitch& tabs;
  NetworkFeature& network;
  StoreFeature& store;
  // Texts and chat files are written into it.
  ChatController& chats;
  std::filesystem::path documentsDir;  // where received files go when no destination is set
  std::filesystem::path cacheDir;      // partial uploads and copies of picked files
};

struct TransferOptions {
  ReceiveOptions receive;
  // Put in front of the app's receive ports (a benchmark that leaves a part out); none: the app's own.
  std::function<std::unique_ptr<ReceivePorts>(ReceivePorts& app)> decorateReceivePorts;
  // The same for the send ports (a benchmark that times each finished file).
  std::function<std::unique_ptr<SendPorts>(SendPorts& app)> decorateSendPorts;
};

// Both halves of a transfer as the app has them: the selections, the progress, the sending
// notifier and the receive routes on the network feature's server, with their flows on the user
// interface. Lives on the core loop.
class TransferFeature {
 public:
  explicit TransferFeature(TransferFeatureDeps deps, TransferOptions options = {});
  ~TransferFeature();
  TransferFeature(const TransferFeature&) = delete;
  TransferFeature& operator=(const TransferFeature&) = delete;

  ProgressNotifier& progress() { return _progress; }
  SelectedSendingFilesNotifier& sendSelection() { return _sendSelection; }
  SelectedReceivingFilesNotifier& receiveSelection() { return _receiveSelection; }
  // The threads that read and write files for transfers (the web share reads through it too).
  FileIoPool& pool() { return _pool; }
  SendNotifier& sender() { return _sender; }
  ReceiveController& receiver() { return _receive->controller(); }
  // Where the receive page's answer goes.
  ReceiveFlow& receiveFlow() { return _receive->flow(); }
  // What the peer routes and the program around the core do to the selection and the tabs.
  SelectionEffects& effects() { return _effects; }

 private:
  ProgressNotifier _progress;
  SelectedSendingFilesNotifier _sendSelection;
  SelectedReceivingFilesNotifier _receiveSelection;
  FileIoPool _pool;
  AppSendPorts _sendPorts;
  std::unique_ptr<SendPorts> _decoratedSendPorts;
  SendFlow _sendFlow;
  SendNotifier _sender;
  AppReceivePorts _receivePorts;
  std::unique_ptr<ReceivePorts> _decoratedPorts;
  std::unique_ptr<ReceiveFeature> _receive;
  SelectionEffects _effects;
};

}  // namespace kestrow
