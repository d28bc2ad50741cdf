#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/model/record_mapper.h"
#include "core/runtime/await_ui.h"
#include "core/runtime/route_id.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// A page or dialog whose arguments are the record `Args`: the pairing is checked by the compiler, and
// the JSON the page reads comes from the record's one field list.
template <class Args>
struct TypedRoute {
  RouteId id;
};

// The arguments as the navigator receives them.
template <class Args>
nlohmann::json routeArgs(const Args& args) {
  return nlohmann::json(toJson(args));
}

template <class Args>
void pushPage(UiPort& ui, const TypedRoute<Args>& route, const Args& args) {
  ui.pushPage(route.id, routeArgs(args));
}

template <class Args>
void replacePage(UiPort& ui, const TypedRoute<Args>& route, const Args& args) {
  ui.replacePage(route.id, routeArgs(args));
}

template <class Args>
void showDialog(UiPort& ui, const TypedRoute<Args>& route, const Args& args, UiPort::Answer onAnswer) {
  ui.showDialog(route.id, routeArgs(args), std::move(onAnswer));
}

// Shows the dialog and resumes with its answer (null when dismissed). By value: the coroutine starts
// only when awaited, after the caller's temporaries are gone.
template <class Args>
boost::asio::awaitable<nlohmann::json> awaitDialog(UiPort& ui, TypedRoute<Args> route, Args args) {
  auto shown = awaitDialog(ui, route.id.str(), routeArgs(args));
  co_return co_await std::move(shown);
}

}  // namespace kestrow
