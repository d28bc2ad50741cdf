#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <string>
#include <unordered_map>

#include "core/net/http/route.h"

namespace kestrow {

class HttpRequest;

// A route handler: answers the request (exactly once) and may wait as long as it needs to; the
// server keeps serving other connections meanwhile. The request lives until the handler returns, so
// a handler never hands it to work that outlives it. A handler that throws or returns without
// answering gets a JSON 500 (400 for a body that readAsString refused as not UTF-8; bodies it
// refuses as too large or over the memory budget are answered 413 and 503 by the server itself).
using RouteHandler = std::function<boost::asio::awaitable<void>(HttpRequest&)>;

// The route table of one server start, filled by the controllers before the server starts.
class SimpleServerRouteBuilder {
 public:
  void get(std::string path, RouteHandler handler) {
    addRoute(HttpMethod::get, std::move(path), std::move(handler));
  }
  void post(std::string path, RouteHandler handler) {
    addRoute(HttpMethod::post, std::move(path), std::move(handler));
  }
  // A later registration of the same method and path replaces the earlier one.
  void addRoute(HttpMethod method, std::string path, RouteHandler handler) {
    _routes[Route{method, std::move(path)}] = std::move(handler);
  }

  const RouteHandler* find(const Route& route) const {
    auto it = _routes.find(route);
    return it == _routes.end() ? nullptr : &it->second;
  }
  std::size_t size() const { return _routes.size(); }

 private:
  std::unordered_map<Route, RouteHandler, RouteHash> _routes;
};

}  // namespace kestrow
