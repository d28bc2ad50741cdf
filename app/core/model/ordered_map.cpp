/*
 * Draws the ordered maps' hash seed once per process from two random_device values, one in each
 * half.
 */
#include "core/model/ordered_map.h"

#include <random>

namespace kestrow {

std::uint64_t orderedMapSeed() {
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) | device();
  }();
  return seed;
}

}  // namespace kestrow
