#pragma once

#include "core/runtime/route_id.h"

namespace kestrow::chatRoutes {

// Confirms deleting a whole chat (args {"wholeChat": true}) or one message (false); answers true for
// Delete and null otherwise.
inline constexpr RouteId delMsgRecordDialog{"DelMsgRecordDialog"};
// The report of a chat; answers nothing.
inline constexpr RouteId reportDialog{"ReportDialog"};

}  // namespace kestrow::chatRoutes
