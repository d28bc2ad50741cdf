#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/model/bounded_json.h"

namespace kestrow {

// What can still be read of a JSON object text that as a whole cannot: a file cut off part way, one
// with a damaged stretch, or one whose single member goes past the reader's limits.
struct SalvagedMembers {
  // The members whose key and value are whole and within the limits, in the text's order.
  Json members = Json::object();
  // Keys whose value could not be read (the last one of a cut-off text among them).
  std::vector<std::string> lostKeys;
  // True when the text broke off, or was damaged, past the last member listed: keys may be missing
  // from both lists.
  bool cutOff = false;
};

// Walks the root object's members one by one, each value read on its own against `limits`. Never
// throws for any text; linear in its length.
SalvagedMembers salvageObjectMembers(std::string_view text, const JsonLimits& limits = {});

}  // namespace kestrow
