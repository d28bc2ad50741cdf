#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/composition/discovery_feature.h"
#include "core/composition/network_feature.h"
#include "core/features/home/home_tab_switch.h"
#include "core/features/pairing/pairing_peer.h"
#include "core/features/pairing/password_code_vm.h"
#include "core/features/pairing/qr_code_shower.h"
#include "core/features/pairing/scan_result_processor.h"
#include "core/i18n/locale_settings.h"
#include "core/maker/analytics_recorder.h"
#include "core/net/send/selected_sending_files_notifier.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

struct PairingFeatureDeps {
  CoreLoop& loop;
  UiPort& ui;
  NetworkFeature& network;
  SettingsService& settings;
  LocaleSettings& locales;
  HomeTabSwitch& tabs;
  DiscoveryFeature& discovery;
  // The chat list that a paired device joins.
  PeerRouteEffects& effects;
  SelectedSendingFilesNotifier& selection;
  // Where the pages' usage events go.
  AnalyticsRecorder& analytics;
};

// Pairing by QR code and by password code: the flows of the four pages and the code dialog over the
// network feature's server, pairing gate and clients. Lives on the core loop; the `create...` calls may
// run on any thread (what they make starts on the core loop).
class PairingFeature {
 public:
  explicit PairingFeature(PairingFeatureDeps deps);
  ~PairingFeature();
  PairingFeature(const PairingFeature&) = delete;
  PairingFeature& operator=(const PairingFeature&) = delete;

  // The own QR code: "isSend" true for the send page, false for the message tab's dialog.
  std::shared_ptr<QrCodeShower> createQrShower(bool isSend);
  std::shared_ptr<PasswordCodeVm> createPasswordCode(PasswordCodeVm::Side side);
  // One scan page's processing. `probeable` chooses the scanned addresses that may be probed.
  std::shared_ptr<ScanResultProcessor> createScanProcessor(
      std::function<bool(std::string_view)> probeable = isPairingProbeAddress);

  // Core loop: whether the send selection holds something (the code dialog's hint).
  bool selectionHasFiles() const;
  // The Wi-Fi address, empty when there is none (or the interfaces cannot be read).
  std::string wifiIp() const;

 private:
  class UiScanNavigator;
  std::string text(const std::string& key) const;

  PairingFeatureDeps _deps;
  HttpPairingPeer _peer;
  std::unique_ptr<UiScanNavigator> _scanNavigator;
};

}  // namespace kestrow
