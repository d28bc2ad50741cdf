#pragma once

#include "core/runtime/route_id.h"

namespace kestrow::pickingRoutes {

// Pages the pickers open.
inline constexpr RouteId selectRecordPage{"/SelectRecordPage"};
inline constexpr RouteId apkPickerPage{"/ApkPickerPage"};
// The pager through image files ({"images": [{"path", "name"}...], "initialIndex"}).
inline constexpr RouteId imagePreview{"/ImagePreview"};

// Dialogs: a text to type or edit ({"initialText"}; answers the text or null), the details of a
// history entry (the entry's record), and the notice that a pick failed.
inline constexpr RouteId messageInputDialog{"MessageInputDialog"};
inline constexpr RouteId fileInfoDialog{"FileInfoDialog"};
inline constexpr RouteId noSupportDialog{"NoSupportDialog"};

}  // namespace kestrow::pickingRoutes
