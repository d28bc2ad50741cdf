#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/bounded_json.h"

namespace kestrow {

// What a transport answers when the service reports an error in its envelope.
struct BaseApiErrorModel {
  std::optional<std::int64_t> msgCode;  // the envelope's "statusCode"
  std::optional<std::string> message;   // the envelope's "message"

  bool operator==(const BaseApiErrorModel&) const = default;
  // {"msgCode": ..., "message": ...} in this order, nulls included.
  Json toJson() const;
};

}  // namespace kestrow
