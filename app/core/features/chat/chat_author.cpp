/*
 * Chooses the author of a received text by fingerprint or address; the claimed id only picks among
 * the matches.
 */
#include "core/features/chat/chat_author.h"

#include <algorithm>

namespace kestrow {

ChatAuthor ChatAuthor::resolve(const std::string& claimedUuid, const std::string& senderIp,
                               const std::optional<std::string>& senderFingerprint,
                               const std::vector<Device>& known, const std::string& ownUuid) {
  ChatAuthor author;
  // A body claiming this device's own id is refused outright.
  if (claimedUuid == ownUuid) return author;
  const bool proven = senderFingerprint && !senderFingerprint->empty();
  auto matches = [&](const Device& d) {
    if (d.id.empty() || d.id == ownUuid) return false;
    // A fingerprint decides only against devices whose own fingerprint is known; the others are
    // compared by address.
    if (proven && !d.fingerprint.empty()) return d.fingerprint == *senderFingerprint;
    return d.ip == senderIp;
  };
  std::vector<const Device*> candidates;
  for (const auto& d : known) {
    if (matches(d)) candidates.push_back(&d);
  }
  if (!candidates.empty()) {
    const auto named = std::find_if(candidates.begin(), candidates.end(),
                                    [&](const Device* d) { return d->id == claimedUuid; });
    // If no match carries the claimed id, the first candidate wins.
    const Device* chosen = named != candidates.end() ? *named : candidates.front();
    author.kind = Kind::known;
    author.device = *chosen;
    author.uuid = chosen->id;
    return author;
  }
  const bool claimsKnown =
      std::any_of(known.begin(), known.end(), [&](const Device& d) { return d.id == claimedUuid; });
  if (claimedUuid.empty() || claimsKnown) return author;
  author.kind = Kind::newDevice;
  author.uuid = claimedUuid;
  return author;
}

}  // namespace kestrow
