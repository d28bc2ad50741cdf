#pragma once

#include <QVariantMap>
#include <memory>
#include <optional>
#include <string>

#include "bridge/route_name.h"
#include "bridge/route_table.h"
#include "bridge/variant_json.h"
#include "core/model/record_mapper.h"
#include "core/model/typed_route.h"

namespace kestrow {

// Logs a route's arguments that do not decode as its record; the UI tests fail on it.
void reportUndecodableArgs(const RouteId& route, const QVariantMap& args, const std::string& error);

// A route's arguments as the feature's own record, decoded once here, so that a page reads fields of a
// type and a renamed field fails to compile. No arguments at all (a page opened by name alone) is the
// record's defaults; arguments that do not decode are a wiring mistake, logged as an error: none.
template <class Args>
std::optional<Args> decodeRouteArgs(const RouteId& route, const QVariantMap& args) {
  if (args.isEmpty()) return Args{};
  try {
    // The record mapper reads JSON that keeps its keys in order.
    return fromJson<Args>(Json::parse(fromVariant(QVariant(args)).dump()));
  } catch (const std::exception& e) {
    reportUndecodableArgs(route, args, e.what());
    return std::nullopt;
  }
}

// A view-model factory that takes the route's record; it makes no view model for arguments that do not
// decode.
template <class Args, class Make>
RouteTable::ViewModelFactory typedViewModel(const TypedRoute<Args>& route, Make make) {
  return [id = route.id, make = std::move(make)](const QVariantMap& args) -> std::unique_ptr<QObject> {
    auto decoded = decodeRouteArgs<Args>(id, args);
    if (!decoded) return nullptr;
    return make(std::move(*decoded));
  };
}

}  // namespace kestrow
