/*
 * Masks secrets in the data the maker's clients write to debug lines. isSecretKey lower-cases a
 * key name, then matches it against a fixed list of names or looks for "token", "secret" or
 * "authorizationcode" inside it. maskJson applies that test at every level of objects and arrays.
 * maskHeaders applies it to header names. maskBody first reads text with the bounded JSON reader.
 */
#include "core/maker/secret_mask.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <fmt/format.h>

namespace kestrow {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps std::tolower defined for bytes above 127, and only ASCII
  // letters change, so "PhoneNumber" becomes "phonenumber".
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

bool SecretMask::isSecretKey(std::string_view key) {
  static constexpr std::array<std::string_view, 12> exact = {
      "authorization", "code",     "valcode",  "smscode", "mobile",  "phone",
      "phonenumber",   "usercode", "password", "qrurl",   "unionid", "imei"};
  const auto name = lower(key);
  if (std::find(exact.begin(), exact.end(), name) != exact.end()) return true;
  // Every kind of token (access, identity, log-in) and every kind of secret or authorisation code.
  return name.find("token") != std::string::npos || name.find("secret") != std::string::npos ||
         name.find("authorizationcode") != std::string::npos;
}

Json SecretMask::maskJson(const Json& value) {
  if (value.is_object()) {
    Json out = Json::object();
    for (const auto& [key, member] : value.items()) {
      // A secret member holding null stays null, so the line still shows it was empty. A secret
      // member holding an object or array is replaced whole and not descended into.
      out[key] = isSecretKey(key) && !member.is_null() ? Json(mask) : maskJson(member);
    }
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& element : value) out.push_back(maskJson(element));
    return out;
  }
  return value;
}

HeaderList SecretMask::maskHeaders(const HeaderList& headers) {
  HeaderList out;
  for (const auto& [name, value] : headers) out.emplace_back(name, isSecretKey(name) ? mask : value);
  return out;
}

std::string SecretMask::maskBody(std::string_view body) {
  try {
    return maskJson(readBoundedJson(body)).dump();
  } catch (const std::exception&) {
    // Any exception gives only the size, including a JsonReadError for malformed text or a passed
    // limit: "hello" prints as "(5 bytes, not JSON)".
    return fmt::format("({} bytes, not JSON)", body.size());
  }
}

}  // namespace kestrow
