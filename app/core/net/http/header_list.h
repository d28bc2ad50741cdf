#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrow {

// HTTP header fields in their order, names as given.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// First value of a field, the name compared without case.
std::optional<std::string> findHeader(const HeaderList& headers, std::string_view name);

}  // namespace kestrow
