#include "core/model/peer_fields.h"

#include "core/model/peer_text.h"

namespace kestrow {

void cleanPeerField(std::string_view field, Json& raw) {
  const bool isName = field == "alias" || field == "deviceModel";
  const bool isToken =
      field == "id" || field == "uuid" || field == "fingerprint" || field == "version" || field == "ip";
  if ((!isName && !isToken) || raw.is_null()) return;
  // Any other kind of value is read as its text form, which is then bounded the same way.
  const std::string text = raw.is_string() ? raw.get_ref<const std::string&>() : readText(raw);
  raw = isName ? peer_text::name(text) : peer_text::token(text);
}

}  // namespace kestrow
