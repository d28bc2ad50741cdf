#pragma once

#include <string_view>

#include "core/model/record_mapper.h"

namespace kestrow {

// The decoding hook of the records a peer describes itself with (announcements, register bodies,
// info answers, offers' senders, paired devices): the names are cleaned and the identifiers bounded
// as they are read (peer_text.h), so that nothing past this point holds a 16 KB alias or a name
// with directional overrides. What this device writes is left as it is.
void cleanPeerField(std::string_view field, Json& raw);

// RecordOptions for such a record: `template <> struct RecordOptions<X> : PeerRecordOptions {};`.
struct PeerRecordOptions : DefaultRecordOptions {
  static constexpr bool hasHooks = true;
  static void beforeDecode(std::string_view field, Json& raw) { cleanPeerField(field, raw); }
};

}  // namespace kestrow
