#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kestrow {

// The current text table as the utilities see it: a key path ("connection.error") to its text.
// Kept to one function so that the utilities do not depend on how the tables are held.
using TextSource = std::function<std::string(std::string_view keyPath)>;

}  // namespace kestrow
