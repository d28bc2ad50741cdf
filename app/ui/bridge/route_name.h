#pragma once

#include <QString>

#include "core/runtime/route_id.h"

namespace kestrow {

// A route's name as the views and the navigator spell it.
inline QString routeName(const RouteId& route) {
  return QString::fromUtf8(route.name().data(), static_cast<qsizetype>(route.name().size()));
}

}  // namespace kestrow
