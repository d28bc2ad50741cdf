#pragma once

#include "core/runtime/route_id.h"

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
inline constexpr RouteId myCodeDialog{"MyCodeDialog"};
// Asks before a scanned web address is opened; answers true when the person opened it.
inline constexpr RouteId openLinkDialog{"OpenScannedLinkDialog"};

}  // namespace kestrow::pairingRoutes
