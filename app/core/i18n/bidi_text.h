#pragma once

#include <string>
#include <string_view>

#include "core/i18n/app_locale.h"
#include "core/i18n/text_template.h"

namespace kestrow {

// Values shown inside right-to-left texts (Arabic, Hebrew, Persian, Urdu).
//
// Left alone, the bidirectional algorithm reorders a number, a size or a path by the letters around
// it: "66.1 MB/476.8 MB" becomes "MB/476.8 MB 66.1" and "/home/me" loses its leading "/" to the end.
// Each value is therefore shown as an isolated run (Unicode isolates, U+2066/U+2068 ... U+2069): it
// keeps its own order and leaves the order of the text around it alone. A value that arrives with
// directional controls of its own (a peer's file name, say) has them removed first, so that it can
// neither end the isolate early nor reorder what follows it.
class BidiText {
 public:
  static constexpr std::string_view leftToRightIsolate = "\u2066";
  static constexpr std::string_view firstStrongIsolate = "\u2068";
  static constexpr std::string_view popDirectionalIsolate = "\u2069";
  static constexpr std::string_view rightToLeftMark = "\u200F";

  // Arabic, Persian, Hebrew and Urdu: the window mirrors and values are isolated.
  static bool isRightToLeft(AppLocale locale);

  // A run that reads left to right wherever it stands.
  static std::string isolateLeftToRight(std::string_view run);
  // A run that takes its direction from its own first strong letter (a name in any script).
  static std::string isolateFirstStrong(std::string_view run);
  // One value: paths and web addresses read left to right whatever their letters; anything else
  // keeps the direction of its first letter (numbers, sizes and times have none and read left to
  // right; a name written in Hebrew reads right to left).
  static std::string isolateValue(std::string_view value);
  // A value shown on its own in a right-to-left window: a line that reads right to left (aligned as
  // the texts around it), holding the isolated value.
  static std::string standalone(std::string_view value);

  // Fills the placeholders of `text` as TextTemplate does, each value as an isolated run. A value
  // with what sticks to it without a space goes into one run: "{done}/{total}" reads "3/5" and
  // "{speed}/s" reads "2 MB/s", as in a left-to-right text.
  static std::string fillIsolated(std::string_view text, const TextTemplate::Lookup& lookup);

  // `text` without the explicit directional controls (embeddings, overrides and isolates).
  static std::string withoutDirectionalControls(std::string_view text);
};

}  // namespace kestrow
