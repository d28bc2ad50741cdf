#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrow {

// Texts a peer chooses for itself (its alias, its device model, the names in its chat messages) as
// this device keeps and shows them. Cleaned once, where they are read from the network:
// - directional controls (embeddings, overrides, isolates, marks) are dropped: a name must not turn
//   the text after it around, nor show reversed, nor end an isolate the window puts it in;
// - other invisible characters (zero-width spaces, word joiners, byte-order marks, tag characters,
//   invisible fillers) and control characters are dropped, so that a name cannot look exactly like
//   another one while being different, or look empty;
// - blanks at both ends are trimmed, and the name is cut to `maxNameChars` code points.
// Zero-width joiners and non-joiners stay: emoji sequences and Persian words need them.
// Text that is not valid UTF-8 keeps only its valid characters.
namespace peer_text {

inline constexpr std::size_t maxNameChars = 64;
// Identifiers (ids, fingerprints, versions): short in every honest peer.
inline constexpr std::size_t maxTokenBytes = 128;

std::string name(std::string_view text, std::size_t maxChars = maxNameChars);

// An identifier: control characters dropped, cut to `maxBytes` at a character boundary.
std::string token(std::string_view text, std::size_t maxBytes = maxTokenBytes);

// Whether the code point is one that `name` drops.
bool isHiddenInName(char32_t code);

}  // namespace peer_text
}  // namespace kestrow
