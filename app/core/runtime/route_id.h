#pragma once

#include <string>
#include <string_view>

namespace kestrow {

// The name of a page or dialog as the navigator knows it ("/ProgressPage", "PinDialog"). Each feature
// declares its own ids next to its flow, so a name is written once and a misspelt one does not compile.
class RouteId {
 public:
  constexpr explicit RouteId(std::string_view name) : _name(name) {}

  constexpr std::string_view name() const { return _name; }
  std::string str() const { return std::string(_name); }

  constexpr bool operator==(const RouteId&) const = default;

 private:
  std::string_view _name;
};

}  // namespace kestrow
