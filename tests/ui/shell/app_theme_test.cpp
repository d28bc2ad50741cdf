/*
 * Tests the colour theme. AppTheme::schemeFor picks a scheme for each colour mode from the shipped
 * schemes and optional system colours, and AppTheme emits changed only on a real change.
 * SeedScheme regenerates the shipped schemes from their seed, and ThemedPictureProvider recolours
 * help pictures by swapping hex colours. shipped() loads the scheme file once and every test reads
 * from it. systemColors() alters only primary, so a test can tell which source a scheme's primary
 * came from.
 */
#include "shell/theme/app_theme.h"
#include "shell/theme/seed_scheme.h"
#include "widgets/themed_picture_provider.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>

namespace kestrow {
namespace {

const ThemeSchemes& shipped() {
  // Function-local static: the file is loaded on the first call and shared by every test after it.
  static const ThemeSchemes schemes = ThemeSchemes::load(ThemeSchemes::defaultPath());
  return schemes;
}

// System colours that differ from every shipped scheme.
DynamicColors systemColors() {
  // Starts as copies of the shipped light and dark schemes, so every role but primary still
  // matches them.
  DynamicColors colors{shipped().light, shipped().dark};
  colors.light.setColor("primary", QColor("#123456"));
  colors.dark.setColor("primary", QColor("#654321"));
  return colors;
}

TEST(AppTheme, each_colour_mode_shows_its_scheme) {
  struct Case {
    ColorMode mode;
    bool withSystemColors;
    QColor primary;
    bool dark;
    QColor background;
  };
  const auto& s = shipped();
  const QColor black(Qt::black);
  // With system colours, system mode takes the system light primary and oled the system dark one;
  // drovik ignores them and yaru keeps #E95420 either way.
  for (const auto& c : {
           Case{ColorMode::system, false, s.light.color("primary"), false, s.light.color("background")},
           Case{ColorMode::system, true, QColor("#123456"), false, s.light.color("background")},
           Case{ColorMode::drovik, false, s.light.color("primary"), false, s.light.color("background")},
           Case{ColorMode::drovik, true, s.light.color("primary"), false, s.light.color("background")},
           // Without system colours the seed's dark scheme: its light one would put dark text on black.
           Case{ColorMode::oled, false, s.dark.color("primary"), true, black},
           Case{ColorMode::oled, true, QColor("#654321"), true, black},
           Case{ColorMode::yaru, false, QColor("#E95420"), false, s.yaru.color("background")},
           Case{ColorMode::yaru, true, QColor("#E95420"), false, s.yaru.color("background")},
       }) {
    // std::optional(...) deduces optional<DynamicColors>, so nullopt converts to the same type in
    // the conditional.
    const auto system = c.withSystemColors ? std::optional(systemColors()) : std::nullopt;
    const auto scheme = AppTheme::schemeFor(c.mode, system, s);
    const auto label = std::string(colorModeName(c.mode)) + (c.withSystemColors ? " with" : " without");
    EXPECT_EQ(scheme.color("primary"), c.primary) << label;
    EXPECT_EQ(scheme.dark(), c.dark) << label;
    EXPECT_EQ(scheme.color("background"), c.background) << label;
    // Only oled also forces the surface to black and needs light text on it.
    if (c.mode == ColorMode::oled) {
      EXPECT_EQ(scheme.color("surface"), black) << label;
      // Text stays readable on black.
      EXPECT_GT(scheme.color("onSurface").lightnessF(), 0.7) << label;
    }
  }
}

TEST(AppTheme, changing_the_colour_mode_repaints_with_dark_styles) {
  AppTheme theme(shipped());
  QSignalSpy changed(&theme, &AppTheme::changed);
  EXPECT_FALSE(theme.dark());
  // In the default light scheme the fill is secondaryContainer and elevated buttons use primary;
  // after switching to oled they use white.
  EXPECT_EQ(theme.fillColor(), shipped().light.color("secondaryContainer"));
  EXPECT_EQ(theme.elevatedButtonForeground(), theme.primary());
  theme.setColorMode(ColorMode::oled);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(theme.dark());
  EXPECT_EQ(theme.colorModeName(), "oled");
  EXPECT_EQ(theme.background(), QColor(Qt::black));
  EXPECT_EQ(theme.colors().value("background").value<QColor>(), QColor(Qt::black));
  EXPECT_EQ(theme.elevatedButtonForeground(), QColor(Qt::white));
  EXPECT_EQ(theme.navigationIconColor(), QColor(Qt::white));
  // Setting the mode it already has must not emit changed again.
  theme.setColorMode(ColorMode::oled);
  EXPECT_EQ(changed.count(), 1);  // no change, no repaint
  EXPECT_FALSE(theme.hasSystemColors());
  theme.setDynamicColors(systemColors());
  EXPECT_TRUE(theme.hasSystemColors());
  // In oled mode the system colours' dark primary wins, as in the table above.
  EXPECT_EQ(theme.primary(), QColor("#654321"));
}

TEST(AppTheme, the_shipped_schemes_define_every_role_and_the_seed) {
  // The seed is checked explicitly because the next test regenerates both schemes from it.
  EXPECT_EQ(shipped().seed, QColor("#7F7FD6"));
  for (const auto* scheme : {&shipped().light, &shipped().dark, &shipped().yaru}) {
    for (const auto& role : ColorScheme::roles())
      EXPECT_TRUE(scheme->color(role).isValid()) << role.toStdString();
  }
}

TEST(SeedScheme, a_seed_gives_the_same_schemes_as_the_shipped_ones) {
  // The shipped schemes were generated from the seed by the reference implementation of the colour
  // model; generating them here must give the same colours.
  for (const bool dark : {false, true}) {
    const auto generated = SeedScheme::generate(shipped().seed, dark);
    const auto& expected = dark ? shipped().dark : shipped().light;
    EXPECT_EQ(generated.dark(), dark);
    for (const auto& role : ColorScheme::roles()) {
      // name() gives #rrggbb, so only the RGB channels are compared and alpha is ignored.
      EXPECT_EQ(generated.color(role).name(), expected.color(role).name())
          << role.toStdString() << " dark=" << dark;
    }
  }
}

TEST(SeedScheme, extreme_tones_are_black_and_white_and_any_seed_fills_every_role) {
  // With the same first two arguments, a third of 0 gives opaque black and 100 opaque white.
  EXPECT_EQ(SeedScheme::solveToArgb(120, 40, 0), 0xFF000000u);
  EXPECT_EQ(SeedScheme::solveToArgb(120, 40, 100), 0xFFFFFFFFu);
  // An arbitrary seed unlike the shipped one must still fill every role.
  const auto scheme = SeedScheme::generate(QColor("#FF0000"), false);
  for (const auto& role : ColorScheme::roles())
    EXPECT_TRUE(scheme.color(role).isValid()) << role.toStdString();
}

// How many pixels of the picture are exactly this colour, fully drawn.
int pixelsOf(const QImage& image, const QColor& colour) {
  int count = 0;
  // Converting to ARGB32 makes pixel() comparable with rgba(), whose alpha is 255 for these
  // colours, so partly transparent pixels never count.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) count += argb.pixel(x, y) == colour.rgba();
  return count;
}

TEST(AppTheme, a_help_picture_is_drawn_in_the_colours_of_the_scheme_shown) {
  AppTheme theme(shipped());
  const auto& s = shipped();
  for (const auto mode : {ThemeMode::light, ThemeMode::dark}) {
    theme.setThemeMode(mode);
    const auto picture = ThemedPictureProvider::draw(
        "img/en/help_send_qr_code.svg", ThemedPictureProvider::parseColors(theme.pictureColors()), {});
    ASSERT_FALSE(picture.isNull());
    const bool dark = mode == ThemeMode::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    // The step numbers stand on the primary colour: the scheme's own, never the other's.
    EXPECT_GT(pixelsOf(picture, theme.primary()), 100);
    // The other mode's primary must be absent, or the picture would mix both schemes.
    EXPECT_EQ(pixelsOf(picture, (dark ? s.light : s.dark).color("primary")), 0);
    // The page's background shows through around the phones.
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);
  }
}

TEST(AppTheme, colours_are_swapped_at_once_and_only_whole) {
  // Two roles that trade colours between the schemes trade them, each once.
  const auto colors = ThemedPictureProvider::parseColors("414178E2DFFF-E2DFFF414178-nonsense-12345");
  ASSERT_EQ(colors.size(), 2);
  // Matching ignores case, and both swaps happen in one pass, so #414178 becomes E2DFFF without
  // flipping back. The seven-digit #4141780 stays untouched because only whole colours are
  // replaced. Any attribute holding a colour is swapped, and #123456, which is in no pair, is left
  // alone.
  EXPECT_EQ(ThemedPictureProvider::recolored(
                R"(<a fill="#414178" stroke="#e2dfff"/><b fill="#4141780" x="#E2DFFF"/><c fill="#123456"/>)",
                colors),
            R"(<a fill="#E2DFFF" stroke="#414178"/><b fill="#4141780" x="#414178"/><c fill="#123456"/>)");
}

TEST(AppTheme, a_broken_scheme_file_names_the_role) {
  // Text that is not valid JSON is rejected with the scheme error type.
  EXPECT_THROW(ThemeSchemes::parse("{", "x.json"), ColorSchemeError);
  try {
    // A role whose value is not a hex colour must throw, and the message must name that role;
    // reaching ADD_FAILURE means nothing was thrown.
    ThemeSchemes::parse(R"({"seed":"#7F7FD6","light":{"primary":"blue"}})", "x.json");
    ADD_FAILURE();
  } catch (const ColorSchemeError& e) {
    EXPECT_NE(std::string(e.what()).find("primary"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace kestrow
