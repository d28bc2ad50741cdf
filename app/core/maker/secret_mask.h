#pragma once

#include <string>
#include <string_view>

#include "core/model/bounded_json.h"
#include "core/net/http/header_list.h"

namespace kestrow {

// Keeps the user's secrets out of the debug lines of the maker's clients: tokens of every kind,
// authorisation and SMS codes, phone numbers, user codes, app secrets and the Authorization header.
class SecretMask {
 public:
  static constexpr const char* mask = "******";

  // Key names are compared without case.
  static bool isSecretKey(std::string_view key);
  // The value with every secret member replaced by the mask, at any depth.
  static Json maskJson(const Json& value);
  static HeaderList maskHeaders(const HeaderList& headers);
  // A body for a debug line: JSON with its secrets masked; anything else is reduced to its length,
  // since it cannot be searched for secrets.
  static std::string maskBody(std::string_view body);
};

}  // namespace kestrow
