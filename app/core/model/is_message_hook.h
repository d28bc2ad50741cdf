#pragma once

#include "core/model/record_mapper.h"

namespace kestrow {

// Decode hook of a stored entry's "isMessage": only the JSON literal true counts, so entries written
// before the key existed (absent), and odd values ("true", 1), read as false.
struct IsMessageHook {
  static void beforeDecode(Json& raw) { raw = raw.is_boolean() && raw.get<bool>(); }
};

}  // namespace kestrow
