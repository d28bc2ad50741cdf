/*
 * Tests peer_text::name and peer_text::token on text a peer sends about itself, and checks that
 * each peer record decoder applies them. name drops bidirectional controls, invisible and
 * zero-width characters, tags, controls and invalid bytes, trims blanks and bounds the length in
 * code points. It keeps the joiners that scripts and emoji need. token drops control characters
 * and bounds the length in bytes without cutting a character.
 */
#include <gtest/gtest.h>

#include "core/model/device.h"
#include "core/model/info_dto.h"
#include "core/model/info_register_dto.h"
#include "core/model/multicast_dto.h"
#include "core/model/peer_text.h"
#include "core/model/register_dto.h"

namespace kestrow {
namespace {

// Counts code points as the bytes that are not UTF-8 continuation bytes, whose top two bits are
// 10.
std::size_t codePoints(const std::string& text) {
  std::size_t count = 0;
  for (const unsigned char c : text) count += (c & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

TEST(PeerNames, names_from_peers_lose_what_would_disguise_them) {
  struct Case {
    const char* name;
    std::string sent;
    std::string shown;
  };
  // The zero-width non-joiner in Persian and the zero-width joiner inside an emoji sequence stay.
  // A no-break space at the ends is trimmed like any blank.
  const std::vector<Case> cases = {
      {"right-to-left override shows a name reversed", "Bob\u202Efdp.exe", "Bobfdp.exe"},
      {"embeddings and pops", "\u202AAlice\u202C\u202B\u202C", "Alice"},
      {"isolates would end the window's own isolate", "Ali\u2066ce\u2069\u2068\u2067", "Alice"},
      {"marks", "\u200FDesk\u200E\u061C", "Desk"},
      {"zero-width space makes a look-alike", "Bo\u200Bb", "Bob"},
      {"word joiner and byte-order mark", "\u2060Bob\uFEFF", "Bob"},
      {"tag characters", "Bob\U000E0041\U000E007F", "Bob"},
      {"Hangul filler makes a blank name look filled", "\u3164", ""},
      {"line breaks and controls", "Bob\nForged line\t\x01", "BobForged line"},
      {"blanks at the ends", "  Bob\u00A0 ", "Bob"},
      {"bytes that are not UTF-8",
       "B\xFF\xC0o\xE2\x80"
       "b",
       "Bob"},
      {"Persian keeps its non-joiner", "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",
       "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"},
      {"emoji sequences keep their joiner", "\U0001F469\u200D\U0001F4BB Ann",
       "\U0001F469\u200D\U0001F4BB Ann"},
      {"Hebrew and Chinese as sent", "\u05D3\u05E0\u05D4 \u4F60\u597D", "\u05D3\u05E0\u05D4 \u4F60\u597D"},
  };
  for (const auto& c : cases) EXPECT_EQ(peer_text::name(c.sent), c.shown) << c.name;
}

TEST(PeerNames, a_16_kb_alias_is_cut_to_the_name_bound_at_a_character_boundary) {
  std::string huge;
  // Each pair is five bytes, so the alias is 20,480 bytes. The result keeps exactly maxNameChars
  // code points and begins with a whole pair.
  for (int i = 0; i < 4096; ++i) huge += "\u00E9\u4F60";  // two and three bytes
  const std::string cut = peer_text::name(huge);
  EXPECT_EQ(codePoints(cut), peer_text::maxNameChars);
  EXPECT_EQ(cut.substr(0, 5), "\u00E9\u4F60");
  // For one-byte characters, bytes and code points agree, so size() equals the bound.
  EXPECT_EQ(peer_text::name(std::string(20000, 'a')).size(), peer_text::maxNameChars);
}

TEST(PeerNames, identifiers_are_bounded_and_lose_control_characters) {
  EXPECT_EQ(peer_text::token(std::string(5000, 'F')).size(), peer_text::maxTokenBytes);
  EXPECT_EQ(peer_text::token("ab\ncd"), "abcd");
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "\u4F60";  // three bytes each: cut at 126
  // The cut falls back to the last whole character: 42 characters, 126 bytes.
  EXPECT_EQ(peer_text::token(wide).size(), 126u);
}

// Every record a peer describes itself with is cleaned as it is read; the key order and the values
// an honest peer sends are as before.
TEST(PeerNames, records_read_from_peers_hold_clean_bounded_names) {
  // The right-to-left override is removed, so the alias begins Desktop, and the padding pushes it
  // past the bound.
  const std::string disguised = "Desk\u202Etop" + std::string(16 * 1024, 'x');
  const std::string longId(4096, '7');
  const Json body = {{"id", longId},
                     {"uuid", longId},
                     {"alias", disguised},
                     {"version", "2.1"},
                     {"deviceModel", "\u2067Pixel\u2069" + std::string(9000, 'y')},
                     {"deviceType", "mobile"},
                     {"fingerprint", std::string(9000, 'F')},
                     {"ip", "10.0.0.9"},
                     {"https", true},
                     {"download", false},
                     {"scanTime", 0},
                     {"port", 7826}};
  // Shared checks: the alias is cleaned and cut to the code-point bound, deviceModel loses its
  // isolates and is at most maxNameChars bytes, and the fingerprint is cut to maxTokenBytes.
  auto check = [&](const std::string& alias, const std::optional<std::string>& model,
                   const std::string& fingerprint, const char* record) {
    EXPECT_EQ(alias.substr(0, 8), "Desktopx") << record;
    EXPECT_EQ(codePoints(alias), peer_text::maxNameChars) << record;
    ASSERT_TRUE(model.has_value()) << record;
    EXPECT_EQ(model->substr(0, 6), "Pixely") << record;
    EXPECT_LE(model->size(), peer_text::maxNameChars) << record;
    EXPECT_EQ(fingerprint.size(), peer_text::maxTokenBytes) << record;
  };
  const auto multicast = fromJson<MulticastDto>(body);
  check(multicast.alias, multicast.deviceModel, multicast.fingerprint, "announcement");
  EXPECT_EQ(multicast.id.size(), peer_text::maxTokenBytes);
  const auto registered = fromJson<RegisterDto>(body);
  check(registered.alias, registered.deviceModel, registered.fingerprint, "register");
  const auto info = fromJson<InfoDto>(body);
  // InfoDto and InfoRegisterDto hold an optional fingerprint, read here through value_or.
  check(info.alias, info.deviceModel, info.fingerprint.value_or(""), "info");
  const auto sender = fromJson<InfoRegisterDto>(body);
  check(sender.alias, sender.deviceModel, sender.fingerprint.value_or(""), "offer's sender");
  // uuid is bounded as a token, like the ids.
  EXPECT_EQ(sender.uuid->size(), peer_text::maxTokenBytes);
  const auto paired = fromJson<Device>(body);
  check(paired.alias, paired.deviceModel, paired.fingerprint, "paired device");
  EXPECT_EQ(paired.ip, "10.0.0.9");

  // An alias sent as another kind of value is bounded the same way.
  Json listed = body;
  // The array is turned into text and then cut like any other name.
  listed["alias"] = Json::array({std::string(5000, 'z')});
  EXPECT_EQ(codePoints(fromJson<MulticastDto>(listed).alias), peer_text::maxNameChars);
}

TEST(PeerNames, an_honest_peers_record_reads_as_it_was_written) {
  const MulticastDto sent{.id = "0b6d1f0e-2d7a-4a47-9d35-3c1f5c0b3b1a",
                          .alias = "Fresh Rose",
                          .version = "2.1",
                          .deviceModel = "Pixel 7",
                          .deviceType = DeviceType::mobile,
                          .fingerprint = std::string(64, 'A'),
                          .port = 7826,
                          .protocol = ProtocolType::https,
                          .download = false,
                          .announcement = true,
                          .announce = true};
  // A well-formed record reads back unchanged, so the cleaning leaves honest values as they are.
  EXPECT_EQ(fromJson<MulticastDto>(toJson(sent)), sent);
}

}  // namespace
}  // namespace kestrow
