/*
 * Builds the chat side: a controller over a store worker whose database file sits in the data
 * folder, the local-address controller, and one message-tab flow per tab. For the feature's
 * lifetime, the address controller is the listener of the network's local addresses; the
 * destructor detaches it and removes it. Tab flows read nearby devices, the own device and
 * translations through lambdas that look them up at each call.
 */
#include "core/composition/chat_feature.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/chat/chat_database.h"

namespace kestrow {

std::shared_ptr<ChatController> ChatFeature::buildController(boost::asio::any_io_executor executor,
                                                             const std::filesystem::path& dataDir,
                                                             std::string ownUuid) {
  auto store = std::make_shared<ChatStoreWorker>(dataDir / ChatDatabase::fileName);
  // getChatList is spawned detached right after, so the stored chats are already loading when this
  // function returns.
  auto controller = std::make_shared<ChatController>(executor, std::move(store), std::move(ownUuid));
  // The load does not keep the controller: the controller (and with it the store's thread) goes with
  // the features, and a load still running then ends without touching it.
  boost::asio::co_spawn(executor, controller->getChatList(), boost::asio::detached);
  return controller;
}

ChatFeature::ChatFeature(ChatFeatureDeps deps) : _deps(std::move(deps)) {
  auto& network = _deps.network;
  auto& discovery = _deps.discovery;
  // The lambdas hold the network and discovery features by reference and query them at each call,
  // so they see devices and fingerprints as they are then.
  _addresses = std::make_shared<GetIpController>(
      GetIpDeps{.executor = _deps.executor,
                .nearby = [&discovery] { return discovery.nearby(); },
                .settings = _deps.settings,
                .clients = [&network] { return network.clients(); },
                .ownFingerprint = [&network] { return network.ownDevice().state()->fingerprint; }});
  network.localIps().setListener(_addresses);
}

ChatFeature::~ChatFeature() {
  // The controller is detached before it stops being the listener. A tab's refresh lambda holding
  // its own shared pointer can keep it alive past this point.
  _addresses->detach();
  _deps.network.localIps().setListener(nullptr);
}

std::shared_ptr<MsgTabFlow> ChatFeature::createTab(std::shared_ptr<FileRevealPort> reveal) {
  auto& discovery = _deps.discovery;
  auto& network = _deps.network;
  // The refresh lambda captures a copy of the shared pointer, so the address controller lives as
  // long as the tab flow does.
  auto addresses = _addresses;
  auto& analytics = _deps.analytics;
  auto& locales = _deps.locales;
  return std::make_shared<MsgTabFlow>(MsgTabDeps{
      .executor = _deps.executor,
      .ui = _deps.ui,
      .chats = *_deps.chats,
      .sender = _deps.transfer.sender(),
      .selection = _deps.transfer.sendSelection(),
      .pick = _deps.pick,
      .reveal = std::move(reveal),
      .bus = EventBusUtil::getInstance(),
      .nearbyDevices =
          [&discovery] {
            std::vector<Device> devices;
            // None before the discovery workers run.
            if (auto* nearby = discovery.nearby()) {
              // Only the devices are kept, in the map's iteration order; the addresses they are
              // keyed by are dropped.
              for (const auto& [ip, device] : nearby->state()->devices) devices.push_back(device);
            }
            return devices;
          },
      .ownDevice = [&network] { return *network.ownDevice().state(); },
      .refreshDevices = [addresses]() { return addresses->refreshDevice(addresses->state()->currentIp); },
      .codeButtonClicked = [&analytics] { analytics.addClick("聊天_tab", "设备码"); },
      .texts = [&locales] { return locales.currentTranslations(); },
      .clock = Clock::system()});
}

}  // namespace kestrow
