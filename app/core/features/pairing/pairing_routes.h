#pragma once

#include <cstdint>
#include <string>

#include "core/model/record_mapper.h"
#include "core/model/typed_route.h"
#include "core/runtime/route_id.h"

namespace kestrow {

// The own QR code as a dialog: whether a selection waits to go to the device that scans it.
struct MyCodeDialogArgs {
  bool hasFiles = false;

  bool operator==(const MyCodeDialogArgs&) const = default;
};
KESTROW_RECORD(MyCodeDialogArgs, (hasFiles))

// What the question before a pairing shows: which device it is, and what it is sent on Confirm.
struct PairingConfirmArgs {
  std::string alias;
  std::string deviceModel;
  std::string ip;
  // The items of the send selection that go to the device once confirmed.
  std::int64_t fileCount = 0;

  bool operator==(const PairingConfirmArgs&) const = default;
};
KESTROW_RECORD(PairingConfirmArgs, (alias, deviceModel, ip, fileCount))

}  // namespace kestrow

namespace kestrow::pairingRoutes {

// The own QR code, for a peer that scans it to receive what this device sends.
inline constexpr RouteId sendQrCodePage{"/SendQrCodePage"};
// The camera (or a picture of a code) reading a peer's QR code.
inline constexpr RouteId receiveScanCodePage{"/ReceiveScanCodePage"};
// The own password code, for a peer that types it.
inline constexpr RouteId sendPasswordCodePage{"/SendPasswordCodePage"};
// Typing a peer's password code.
inline constexpr RouteId receivePasswordCodePage{"/ReceivePasswordCodePage"};
// The own QR code as a dialog of the message tab.
inline constexpr TypedRoute<MyCodeDialogArgs> myCodeDialog{RouteId{"MyCodeDialog"}};
// Asks whether the device that paired through the shown code may pair (and be sent the selection);
// answers true on Confirm.
inline constexpr TypedRoute<PairingConfirmArgs> confirmPairingDialog{RouteId{"PairingConfirmDialog"}};
// Asks before a scanned web address is opened; answers true when the person opened it.
inline constexpr RouteId openLinkDialog{"OpenScannedLinkDialog"};

}  // namespace kestrow::pairingRoutes
