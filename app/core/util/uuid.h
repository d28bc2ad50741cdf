#pragma once

#include <string>

#include "core/runtime/clock.h"

namespace kestrow {

// UUIDs in their 36-character lower-case text form. Random bits come from OpenSSL's cryptographic
// generator: tokens and device ids made from them must not be guessable.
class Uuid {
 public:
  // Version 4 (random).
  static std::string v4();
  // Version 1 (time-based) with a random clock sequence and a random multicast node id, so that it
  // never carries a hardware address.
  static std::string v1(const Clock& clock = Clock::system());
};

}  // namespace kestrow
