#pragma once

#include <optional>

#include "core/model/device.h"
#include "core/model/record_mapper.h"
#include "core/model/typed_route.h"
#include "core/persistence/favorite_device.h"
#include "core/runtime/route_id.h"

namespace kestrow {

// The favourite dialog: edits `favorite`, or, without one, adds `device` as a new favourite.
struct FavoriteEditArgs {
  std::optional<FavoriteDevice> favorite;
  std::optional<Device> device;

  bool operator==(const FavoriteEditArgs&) const = default;
};
KESTROW_RECORD(FavoriteEditArgs, (favorite, device))
template <>
struct RecordOptions<FavoriteEditArgs> : DefaultRecordOptions {
  static constexpr bool omitNulls = true;
};

}  // namespace kestrow

namespace kestrow::sendRoutes {

inline constexpr RouteId sendQrCodePage{"/SendQrCodePage"};
inline constexpr RouteId sendPasswordCodePage{"/SendPasswordCodePage"};
inline constexpr RouteId selectedFilesPage{"/SelectedFilesPage"};
inline constexpr RouteId selectRecordPage{"/SelectRecordPage"};
// A dialog on the desktop, with the name of a route so that it goes together with the pairing pages
// opened from it.
inline constexpr RouteId helpFindDeviceDialog{"/HelpFindDeviceDialog"};

inline constexpr RouteId noFilesDialog{"NoFilesDialog"};
inline constexpr RouteId delDialog{"DelDialog"};
inline constexpr RouteId addFileDialog{"AddFileDialog"};
inline constexpr RouteId shareDialog{"ShareDialog"};
inline constexpr TypedRoute<FavoriteEditArgs> favoriteEditDialog{RouteId{"FavoriteEditDialog"}};
inline constexpr RouteId favoriteDeleteDialog{"FavoriteDeleteDialog"};
inline constexpr RouteId aliasDialog{"AliasDialog"};
inline constexpr RouteId errorDialog{"ErrorDialog"};
inline constexpr RouteId cancelSessionDialog{"CancelSessionDialog"};
inline constexpr RouteId loadingDialog{"LoadingDialog"};
inline constexpr RouteId noSupportDialog{"NoSupportDialog"};

}  // namespace kestrow::sendRoutes
