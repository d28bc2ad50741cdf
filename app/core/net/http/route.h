#pragma once

#include <functional>
#include <string>

#include "core/net/http/http_method.h"

namespace kestrow {

// Key of the route table: the method and the URL path alone (no query, no fragment), compared exactly.
struct Route {
  HttpMethod method = HttpMethod::get;
  std::string path;

  bool operator==(const Route&) const = default;
};

struct RouteHash {
  std::size_t operator()(const Route& route) const noexcept {
    const std::size_t a = std::hash<int>{}(static_cast<int>(route.method));
    const std::size_t b = std::hash<std::string>{}(route.path);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

}  // namespace kestrow
