#pragma once

#include "core/runtime/route_id.h"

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
inline constexpr RouteId favoriteEditDialog{"FavoriteEditDialog"};
inline constexpr RouteId favoriteDeleteDialog{"FavoriteDeleteDialog"};
inline constexpr RouteId aliasDialog{"AliasDialog"};
inline constexpr RouteId errorDialog{"ErrorDialog"};
inline constexpr RouteId cancelSessionDialog{"CancelSessionDialog"};
inline constexpr RouteId loadingDialog{"LoadingDialog"};
inline constexpr RouteId noSupportDialog{"NoSupportDialog"};

}  // namespace kestrow::sendRoutes
