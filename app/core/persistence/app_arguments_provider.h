#pragma once

#include <string>
#include <vector>

#include "core/runtime/notifier.h"

namespace kestrow {

// The entry routine's arguments; empty unless start-up hands them over.
class AppArgumentsProvider : public Notifier<std::vector<std::string>> {
 public:
  explicit AppArgumentsProvider(std::vector<std::string> arguments = {})
      : Notifier<std::vector<std::string>>(std::move(arguments)) {}
};

}  // namespace kestrow
