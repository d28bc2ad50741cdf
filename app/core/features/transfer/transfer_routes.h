#pragma once

#include <optional>
#include <string>

#include "core/model/record_mapper.h"
#include "core/model/typed_route.h"

namespace kestrow {

// The send page (waiting for the peer's answer) and the progress page of either side.
struct TransferPageArgs {
  std::string sessionId;
  bool appBarVisible = false;
  bool closeOnExit = true;
  // None: the page decides (the send page never finishes by itself).
  std::optional<bool> autoFinish;
  std::optional<std::string> transition;

  bool operator==(const TransferPageArgs&) const = default;
};
KESTROW_RECORD(TransferPageArgs, (sessionId, appBarVisible, closeOnExit, autoFinish, transition))

// The receive page, shown as a dialog that answers with the chosen files (id to name) or null.
struct ReceivePageArgs {
  std::string sessionId;
  std::optional<bool> autoFinish;

  bool operator==(const ReceivePageArgs&) const = default;
};
KESTROW_RECORD(ReceivePageArgs, (sessionId, autoFinish))

// The PIN entry for a peer that wants one; answers the typed text or null.
struct PinDialogArgs {
  bool invalidPinShown = false;
  bool hideDigits = true;

  bool operator==(const PinDialogArgs&) const = default;
};
KESTROW_RECORD(PinDialogArgs, (invalidPinShown, hideDigits))

// The pages leave out what is not set rather than read a null.
template <>
struct RecordOptions<TransferPageArgs> : DefaultRecordOptions {
  static constexpr bool omitNulls = true;
};
template <>
struct RecordOptions<ReceivePageArgs> : DefaultRecordOptions {
  static constexpr bool omitNulls = true;
};

namespace transferRoutes {

inline constexpr TypedRoute<TransferPageArgs> sendPage{RouteId{"/SendPage"}};
inline constexpr TypedRoute<TransferPageArgs> progressPage{RouteId{"/ProgressPage"}};
inline constexpr TypedRoute<ReceivePageArgs> receivePage{RouteId{"/ReceivePage"}};
inline constexpr TypedRoute<PinDialogArgs> pinDialog{RouteId{"PinDialog"}};

}  // namespace transferRoutes
}  // namespace kestrow
