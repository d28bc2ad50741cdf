#pragma once

#include <optional>
#include <string>

namespace kestrow {

// A locale as the platform reports it: language, and optionally script and region subtags.
struct PlatformLocale {
  std::string languageCode;
  std::optional<std::string> scriptCode;
  std::optional<std::string> countryCode;

  // The subtags that are present, joined by "-".
  std::string languageTag() const;
  // The same locale with deprecated language and region subtags replaced by their preferred values
  // ("iw" -> "he", "in" -> "id", "ZR" -> "CD", ...), as a platform locale API would report them.
  PlatformLocale canonicalized() const;

  bool operator==(const PlatformLocale&) const = default;
};

}  // namespace kestrow
