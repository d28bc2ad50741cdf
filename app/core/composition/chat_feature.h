#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <filesystem>
#include <memory>
#include <string>

#include "core/composition/discovery_feature.h"
#include "core/composition/network_feature.h"
#include "core/composition/transfer_feature.h"
#include "core/features/chat/chat_controller.h"
#include "core/features/chat/get_ip_controller.h"
#include "core/features/chat/msg_tab_flow.h"
#include "core/i18n/locale_settings.h"
#include "core/maker/analytics_recorder.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

struct ChatFeatureDeps {
  boost::asio::any_io_executor executor;
  UiPort& ui;
  std::shared_ptr<ChatController> chats;
  NetworkFeature& network;
  TransferFeature& transfer;
  DiscoveryFeature& discovery;
  Notifier<SettingsState>& settings;
  SendTabPickPort& pick;
  AnalyticsRecorder& analytics;
  LocaleSettings& locales;
};

// The chats: the store on its own thread and the controller over it (made first, before the transfers
// whose routes and uploads write into it), the local-address controller, and the message tab's flow
// over them. Build and use it on the core loop; `createTab` may run on any thread.
class ChatFeature {
 public:
  // The controller over "chat1.db" in `dataDir`; it starts reading the stored chats at once.
  static std::shared_ptr<ChatController> buildController(boost::asio::any_io_executor executor,
                                                         const std::filesystem::path& dataDir,
                                                         std::string ownUuid);

  explicit ChatFeature(ChatFeatureDeps deps);
  ~ChatFeature();
  ChatFeature(const ChatFeature&) = delete;
  ChatFeature& operator=(const ChatFeature&) = delete;

  ChatController& controller() { return *_deps.chats; }
  GetIpController& addresses() { return *_addresses; }
  // One flow per message tab; `reveal` shows files in the file manager.
  std::shared_ptr<MsgTabFlow> createTab(std::shared_ptr<FileRevealPort> reveal);

 private:
  ChatFeatureDeps _deps;
  std::shared_ptr<GetIpController> _addresses;
};

}  // namespace kestrow
