/*
 * Checks BidiText, which wraps placeholder values of right-to-left texts in Unicode isolates. LRI
 * marks runs that must read left to right, FSI marks runs whose direction follows their first
 * strong character, and both close with PDI. The case table shows which neighbouring characters
 * join a run and which stay outside, the standalone form that starts with RLM, and, through the
 * shipped translation tables, that only the ar, fa, he and ur locales isolate.
 */
#include "core/i18n/bidi_text.h"

#include <gtest/gtest.h>

#include <map>

#include "core/i18n/locale_settings.h"
#include "support/shipped_tables.h"

namespace kestrow {
namespace {

// The code points are U+2066 LRI, U+2068 FSI, U+2069 PDI and U+200F RLM.
const std::string lri = "\u2066";
const std::string fsi = "\u2068";
const std::string pdi = "\u2069";
const std::string rlm = "\u200F";

// Adapts a map to the lookup callback. A missing name returns nullopt, which leaves the
// placeholder untouched.
std::string fill(std::string_view text, const std::map<std::string, std::string, std::less<>>& values) {
  return BidiText::fillIsolated(text, [&](std::string_view name) -> std::optional<std::string_view> {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return std::string_view(found->second);
  });
}

TEST(BidiText, values_in_a_right_to_left_text_are_isolated_with_what_sticks_to_them) {
  struct Case {
    const char* name;
    std::string text;
    std::map<std::string, std::string, std::less<>> values;
    std::string expected;
  };
  // Latin text right after a value, such as a slash and the next value or "/s", joins one LRI run.
  // Text in the sentence's own script and brackets stay outside an FSI run. Paths and web
  // addresses always take LRI.
  const std::vector<Case> cases = {
      {"two sizes joined by a slash read as one run",
       "الحجم: {curr}/{n}",
       {{"curr", "66.1 MB"}, {"n", "476.8 MB"}},
       "الحجم: " + lri + "66.1 MB/476.8 MB" + pdi},
      {"a count out of a total",
       "الملفات: {done}/{total}",
       {{"done", "2"}, {"total", "5"}},
       "الملفات: " + lri + "2/5" + pdi},
      {"a speed with its Latin unit",
       "السرعة: {speed}/s",
       {{"speed", "2 MB"}},
       "السرعة: " + lri + "2 MB/s" + pdi},
      {"a unit in the text's own script stays outside",
       "سرعت: {speed}/ثانیه",
       {{"speed", "2 MB"}},
       "سرعت: " + fsi + "2 MB" + pdi + "/ثانیه"},
      {"brackets stay with the sentence",
       "التقدم الإجمالي ({detail})",
       {{"detail", "0:02"}},
       "التقدم الإجمالي (" + fsi + "0:02" + pdi + ")"},
      {"a path reads left to right even when its folders do not",
       "לא ניתן לפתוח את “{filePath}”.",
       {{"filePath", "/קבצים/a.txt"}},
       "לא ניתן לפתוח את “" + lri + "/קבצים/a.txt" + pdi + "”."},
      {"a web address too", "{url}", {{"url", "http://10.0.0.5:7826"}}, lri + "http://10.0.0.5:7826" + pdi},
      {"a name keeps the direction of its own script",
       "{adjective} של {fruit}",
       {{"adjective", "אדום"}, {"fruit", "Apple"}},
       fsi + "אדום" + pdi + " של " + fsi + "Apple" + pdi},
      {"a value's own controls cannot end the run or reverse what follows",
       "{name}.",
       {{"name", "evil\u202Etxt.exe\u2069\u2066"}},
       fsi + "eviltxt.exe" + pdi + "."},
      {"an unknown placeholder stays as written",
       "{nope} {count}",
       {{"count", "3"}},
       "{nope} " + fsi + "3" + pdi},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fill(c.text, c.values), c.expected) << c.name;
  }
}

TEST(BidiText, a_value_on_its_own_makes_a_right_to_left_line) {
  // A path takes LRI and a plain file name takes FSI, each after an RLM.
  EXPECT_EQ(BidiText::standalone("/home/me/Downloads"), rlm + lri + "/home/me/Downloads" + pdi);
  EXPECT_EQ(BidiText::standalone("big500.bin"), rlm + fsi + "big500.bin" + pdi);
}

TEST(BidiText, only_the_four_right_to_left_languages_isolate_their_values) {
  LocaleSettings settings(i18ntest::shippedTables(), [] { return std::vector<PlatformLocale>{}; });
  for (AppLocale locale : allAppLocales()) {
    const auto language = languageCode(locale);
    // Right-to-left is decided by language code alone, so both Serbian locales and every English
    // variant count as left to right.
    const bool rtl = language == "ar" || language == "fa" || language == "he" || language == "ur";
    EXPECT_EQ(BidiText::isRightToLeft(locale), rtl) << languageTag(locale);
    const auto table = settings.translations(locale);
    const std::string size = table->text("progressPage.total.size", {{"curr", "1 KB"}, {"n", "2 KB"}});
    // Every locale's size text must contain a PDI exactly when the locale is right-to-left.
    EXPECT_EQ(size.find(pdi) != std::string::npos, rtl) << languageTag(locale) << ": " << size;
  }
  const auto ar = settings.translations(AppLocale::ar);
  EXPECT_EQ(ar->text("progressPage.total.size", {{"curr", "66.1 MB"}, {"n", "476.8 MB"}}),
            "الحجم: " + lri + "66.1 MB/476.8 MB" + pdi);
  // The plural is read only after initI18n.
  settings.initI18n();
  EXPECT_EQ(ar->plural("receivePage.subTitle", 3), "يريد إرسال " + fsi + "3" + pdi + " ملفات إليك...");
}

}  // namespace
}  // namespace kestrow
