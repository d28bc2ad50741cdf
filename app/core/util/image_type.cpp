/*
 * Maps the first two bytes of image data to one of four extensions, falling back to png for
 * anything else.
 */
#include "core/util/image_type.h"

namespace kestrow {

std::string determineImageType(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return "png";
  const auto a = bytes[0];
  const auto b = bytes[1];
  if (a == 0xFF && b == 0xD8) return "jpeg";
  if (a == 0x89 && b == 0x50) return "png";
  if (a == 0x47 && b == 0x49) return "gif";
  if (a == 0x42 && b == 0x4D) return "bmp";
  return "png";
}

}  // namespace kestrow
