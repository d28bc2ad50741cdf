#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <memory>

#include "core/composition/discovery_feature.h"
#include "core/composition/home_feature.h"
#include "core/composition/network_feature.h"
#include "core/composition/store_feature.h"
#include "core/composition/transfer_feature.h"
#include "core/features/chat/chat_controller.h"
#include "core/features/send/favorite_edit_form.h"
#include "core/features/send/send_tab_flow.h"
#include "core/features/webshare/web_share_flow.h"
#include "core/i18n/locale_settings.h"
#include "core/net/discovery/scan_facade.h"
#include "core/runtime/subscription.h"

namespace kestrow {

struct SendFeatureDeps {
  boost::asio::any_io_executor executor;
  UiPort& ui;
  HomeFeature& home;
  NetworkFeature& network;
  TransferFeature& transfer;
  DiscoveryFeature& discovery;
  StoreFeature& store;
  LocaleSettings& locales;
  // Where the picker tiles and the item dialogs go; none: the picking screens are not part of this
  // build, and a pick is logged and ignored.
  SendTabPickPort* pick = nullptr;
  // The chat list, which takes the devices a rescan starts from; none: no chats in this build.
  ChatController* chats = nullptr;
};

// The send tab: its state joined from the selection, the addresses, the nearby devices and the
// favourites, and its flow over the app's sending, discovery and favourites. The nearby devices exist
// once discovery has started; the tab joins them at its first build (or at once, when they exist).
// Lives on the core loop.
class SendFeature {
 public:
  explicit SendFeature(SendFeatureDeps deps);
  ~SendFeature();
  SendFeature(const SendFeature&) = delete;
  SendFeature& operator=(const SendFeature&) = delete;

  boost::asio::any_io_executor executor() const { return _deps.executor; }
  Notifier<SendTabState>& state() { return _state; }
  SendTabFlow& flow() { return _flow; }
  SendTabServices& services();
  // The tab's first build: joins the nearby devices and scans when none is known.
  boost::asio::awaitable<void> init();
  // The form behind one favourite dialog.
  std::shared_ptr<FavoriteEditForm> favoriteForm(std::optional<FavoriteDevice> favorite,
                                                 std::optional<Device> device);

 private:
  class Services;
  class NoPicking final : public SendTabPickPort {
   public:
    void pick(PickSource source) override;
    void editText(std::size_t index) override;
    void showFileInfo(std::size_t index) override;
  };
  // Publishes a new state from the inputs as they are now.
  void rebuild();
  void joinNearby();

  SendFeatureDeps _deps;
  NoPicking _noPicking;
  Notifier<SendTabState> _state;
  std::unique_ptr<Services> _services;
  SendTabFlow _flow;
  std::unique_ptr<ScanFacade> _scan;
  NearbyDevicesService* _nearby = nullptr;
  Subscription _selectionSub;
  Subscription _settingsSub;
  Subscription _ipsSub;
  Subscription _favouritesSub;
  Subscription _nearbySub;
  Subscription _eventsSub;
  Subscription _tabSub;
  bool _sendTabShown = false;
};

}  // namespace kestrow
