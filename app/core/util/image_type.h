#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kestrow {

// The file extension for image bytes from their first two bytes: "jpeg", "png", "gif" or "bmp";
// "png" when unknown or too short.
std::string determineImageType(std::span<const std::uint8_t> bytes);

}  // namespace kestrow
