/*
 * Looks up the assets built into the program and writes a page's Content-Security-Policy. Lookup
 * compares names against the embedded table one by one. The policy hashes the text of the page's
 * first closed <style> block with SHA-256 and names the Base64 form of that digest in style-src.
 */
#include "core/net/server/web_assets.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>
#include <cstddef>

namespace kestrow {

// Generated at build time from app/resources/web/ (cmake/EmbedWebAssets.cmake).
struct EmbeddedWebAsset {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};
extern const EmbeddedWebAsset embeddedWebAssets[];
extern const std::size_t embeddedWebAssetCount;

namespace {

std::string base64(const unsigned char* data, std::size_t size) {
  // Base64 needs four characters for every three bytes, the last group padded, so a 32-byte
  // SHA-256 digest takes 4 * ((32 + 2) / 3) = 44 characters.
  std::string out(4 * ((size + 2) / 3), '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
  // Trims the string to the length EVP_EncodeBlock reports as written.
  out.resize(static_cast<std::size_t>(written));
  return out;
}

// The text between the first <style> and its </style>; empty when the page has none.
std::string_view styleBlock(std::string_view html) {
  const auto open = html.find("<style>");
  if (open == std::string_view::npos) return {};
  // 7 is the length of "<style>", so the block starts right after the tag and excludes it.
  const auto begin = open + 7;
  // The closing tag is searched only after the opening one; an unclosed block yields empty, as if
  // the page had no style.
  const auto end = html.find("</style>", begin);
  if (end == std::string_view::npos) return {};
  return html.substr(begin, end - begin);
}

}  // namespace

std::optional<std::string_view> WebAssets::find(std::string_view name) {
  for (std::size_t i = 0; i < embeddedWebAssetCount; ++i) {
    const auto& asset = embeddedWebAssets[i];
    // The first entry whose name equals the requested one wins, and its bytes are returned without
    // a copy.
    if (name == asset.name) return std::string_view(reinterpret_cast<const char*>(asset.data), asset.size);
  }
  return std::nullopt;
}

std::string WebAssets::securityPolicy(std::string_view html) {
  // With no style block, the policy allows no style at all.
  std::string style = "'none'";
  if (const auto block = styleBlock(html); !block.empty()) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(block.data()), block.size(), digest.data());
    style = "'sha256-" + base64(digest.data(), digest.size()) + "'";
  }
  return "default-src 'none'; script-src 'self'; style-src " + style +
         "; img-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

}  // namespace kestrow
