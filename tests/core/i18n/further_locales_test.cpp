// A few texts of every translated locale, read through the runtime as the screens read them: the
// plural of the offer subtitle, a text with arguments, a linked key, the record picker's count and
// the alias joined with the locale's own separator.
#include <gtest/gtest.h>

#include <set>

#include "core/i18n/locale_settings.h"
#include "support/shipped_tables.h"

namespace kestrow {
namespace {

// One row of expected texts per translated locale. The fields view string literals, so the rows
// stay valid for the whole test.
struct LocaleTexts {
  AppLocale locale;
  std::string_view offerOne;    // receivePage.subTitle for 1
  std::string_view offerThree;  // receivePage.subTitle for 3
  std::string_view progress;    // progressPage.total.count, 2 of 5 files
  std::string_view trayOpen;    // tray.open, linked to general.open
  std::string_view selected;    // supplement.has_select for 3
  std::string_view alias;       // aliasGenerator.combination of "A" and "B"
};

// The right-to-left locales show their values as isolated runs (BidiText).
#define FSI(run) "\u2068" run "\u2069"
// Both macros rely on literal concatenation, so their argument must be a string literal. In the
// rows, FSI wraps counts and names, and LRI wraps the "2/5" count, whose slash keeps both numbers
// in one left-to-right run.
#define LRI(run) "\u2066" run "\u2069"

TEST(FurtherLocales, each_locale_shows_its_own_plural_arguments_links_and_alias) {
  // Rows follow the order of allAppLocales without the en and zh locales. Only the ar, fa, he and
  // ur rows wrap their values, matching the four languages the bidi test treats as right-to-left;
  // every other row shows its arguments bare.
  const std::vector<LocaleTexts> cases{
      {AppLocale::ar, "يريد إرسال ملف إليك...", "يريد إرسال " FSI("3") " ملفات إليك...",
       "الملفات: " LRI("2/5"), "فتح", "تأكيد (تم اختيار " FSI("3") ")", FSI("A") " " FSI("B")},
      {AppLocale::bn, "আপনাকে একটি ফাইল পাঠানো হচ্ছে...", "3 টি ফাইল আপনাকে পাঠানো হচ্ছে...", "ফাইল: 2/5",
       "খুলুন", "নিশ্চিত করুন (নির্বাচিত 3)", "A এর B"},
      {AppLocale::ca, "Vol enviar-te un fitxer...", "Vol enviar-te 3 fitxers...", "Fitxers: 2/5", "Obrir",
       "Confirma (Seleccionat 3)", "A de B"},
      {AppLocale::cs, "Chce ti poslat soubor...", "Chce ti poslat 3 soubory...", "Soubory: 2/5", "Otevřít",
       "Potvrdit (vybráno 3)", "A B"},
      {AppLocale::da, "Ønsker at sende dig en fil...", "Ønsker at sende dig 3 filer...", "Filer: 2/5", "Åbn",
       "Bekræft (valgt 3)", "A B"},
      {AppLocale::de, "möchte dir eine Datei senden...", "möchte dir 3 Dateien senden...", "Dateien: 2/5",
       "Öffnen", "Bestätigen (ausgewählt 3)", "Ae B"},
      {AppLocale::el, "θέλει να σου στείλει ένα αρχείο", "θέλει να σου στείλει 3 αρχεία", "Αρχεία: 2 / 5",
       "Άνοιγμα", "Επιβεβ.(επιλεγμένα 3)", "A B"},
      {AppLocale::esEs, "Quiere enviarte un archivo...", "Quiere enviarte 3 archivos...", "Archivos: 2/5",
       "Abrir", "Confirmar(Seleccionado 3)", "A de B"},
      {AppLocale::eu, "Fitxategi bat bidali nahi dizu...", "3 fitxategi bidali nahi dizkizu...",
       "Fitxategiak: 2/5", "Ireki", "Bai.(3 auk.)", "A B"},
      {AppLocale::fa, "میخواهد یک فایل به شما ارسال کند...", "میخواهد " FSI("3") " فایل به شما ارسال کند...",
       "فایلها: " LRI("2/5"), "باز کردن", "تائید (انتخاب " FSI("3") ")", FSI("A") " " FSI("B")},
      {AppLocale::fi, "Haluaa lähettää sinulle yhden tiedoston...", "Haluaa lähettää sinulle 3 tiedostoa...",
       "Tiedostot: 2/5", "Avaa", "Vahvista (Valittu 3)", "A B"},
      {AppLocale::filPh, "May gustong magpadala sa iyo ng isang file...",
       "May gustong magpadala sa iyo ng 3 mga file...", "Mga File: 2/5", "Buksan", "Kump.(Pinil.3)",
       "A na B"},
      {AppLocale::fr, "Veut vous envoyer un fichier...", "Veut vous envoyer 3 fichiers...", "Fichiers : 2/5",
       "Ouvrir", "Confirmer (Sélectionné 3)", "A B"},
      {AppLocale::gu, "તમારા માટે એક ફાઈલ મોકલવાનો ઈરાદો છે...", "તમારા માટે 3 ફાઈલો મોકલવાનો ઈરાદો છે...",
       "ફાઈલો: 2/5", "ખોલો", "ખાતરી કરો (પસંદ કરેલ 3)", "AનાB"},
      {AppLocale::he, "מישהו רוצה לשלוח לך קובץ...", "מישהו רוצה לשלוח לך " FSI("3") " קבצים...",
       "קבצים: " LRI("2/5"), "פתח", "אישור (נבחר " FSI("3") ")", FSI("A") " של " FSI("B")},
      {AppLocale::hi, "आपको एक फ़ाइल भेजना चाहते हैं...", "आपको 3 फ़ाइलें भेजना चाहते हैं...", "फ़ाइलें: 2/5", "खोलें",
       "पुष्टि करें (चयनित 3)", "A का B"},
      {AppLocale::hu, "Valaki fájlt szeretne küldeni neked...", "Valaki 3 fájlt szeretne küldeni neked...",
       "Fájlok: 2/5", "Megnyit", "Megerősítés (Kiválasztva 3)", "A B"},
      {AppLocale::id, "Ingin mengirimkan file kepada Anda...", "Ingin mengirimkan 3 file kepada Anda...",
       "File: 2/5", "Buka", "Konfirmasi (Dipilih 3)", "A B"},
      {AppLocale::it, "Qualcuno vuole inviarti un file...", "Qualcuno vuole inviarti 3 file...", "File: 2/5",
       "Apri", "Conferma (Selezionato 3)", "A di B"},
      {AppLocale::ja, "ファイルを送信したい...", "3 個のファイルを送信したい...", "ファイル：2/5", "開く",
       "確認 (選択済み 3)", "AなB"},
      {AppLocale::km, "ចង់ផ្ញើឯកសារមួយទៅអ្នក...", "ចង់ផ្ញើឯកសារឲ្យអ្នក 3 ចំនួន...", "ឯកសារ៖ 2/5", "បើក",
       "បញ្ជាក់ (បានជ្រើសរើស 3)", "AនៃB"},
      {AppLocale::ko, "파일을 보내려고 합니다...", "3 개의 파일을 보내려고 합니다...", "파일: 2/5", "열기",
       "확인 (선택됨 3)", "A의 B"},
      {AppLocale::ne, "तपाईंलाई एक फाइल पठाउन चाहन्छ...", "तपाईंलाई 3 फाइलहरू पठाउन चाहन्छ...", "फाइलहरू：2/5",
       "खोल्नुहोस्", "पुष्टि गर्नुहोस् (चयन गरिएको 3)", "AकोB"},
      {AppLocale::nl, "Wil een bestand naar u sturen...", "Wil 3 bestanden naar u sturen...",
       "Bestanden: 2/5", "Openen", "Bevestigen (Geselecteerd 3)", "A B"},
      {AppLocale::pl, "Chce wysłać Ci jeden plik...", "Chce wysłać Ci 3 plików...", "Pliki: 2/5", "Otwórz",
       "Potwierdź (Wybrano 3)", "A B"},
      {AppLocale::ptBr, "Quer enviar-lhe um arquivo...", "Quer enviar-lhe 3 arquivos...", "Arquivos: 2/5",
       "Abrir", "Confirmar(Select 3)", "A B"},
      {AppLocale::ptPt, "Quer enviar-lhe um arquivo...", "Quer enviar-lhe 3 arquivos...", "Arquivos: 2/5",
       "Abrir", "Confirmar(Select 3)", "A B"},
      {AppLocale::ro, "Vrea să îți trimită un fișier...", "Vrea să îți trimită 3 fișiere...", "Fișiere: 2/5",
       "Deschide", "Confirm(Select3)", "A B"},
      {AppLocale::ru, "Кто-то хочет отправить вам файл...", "Кто-то хочет отправить вам 3 файлов...",
       "Файлы: 2/5", "Открыть", "Подт.(выбр.3)", "A B"},
      {AppLocale::sr, "Želi da vam pošalje datoteku...", "Želi da vam pošalje 3 datoteka...", "Datoteke: 2/5",
       "Otvori", "Potvrdi (Izabrano 3)", "A B"},
      {AppLocale::srCyrl, "Želi da vam pošalje datoteku...", "Želi da vam pošalje 3 datoteka...",
       "Datoteke: 2/5", "Otvori", "Потврди (Изабрано 3)", "A B"},
      {AppLocale::sv, "Någon vill skicka dig en fil...", "Någon vill skicka dig 3 filer...", "Filer: 2/5",
       "Öppna", "(Valt 3)", "A B"},
      {AppLocale::th, "ต้องการส่งไฟล์ให้คุณ...", "ต้องการส่งไฟล์ 3 ไฟล์ให้คุณ...", "ไฟล์: 2/5", "เปิด", "ยืนยัน (เลือกแล้ว 3)",
       "AของB"},
      {AppLocale::tr, "Size bir dosya göndermek istiyor...", "Size 3 dosya göndermek istiyor...",
       "Dosya: 2/5", "Aç", "Onayla (Seçilen 3)", "A B"},
      {AppLocale::uk, "Хоче надіслати вам файл...", "Хоче надіслати вам 3 файлів...", "Файли: 2/5",
       "Відкрити", "Підт. (Вибрано 3)", "A B"},
      {AppLocale::ur, "آپ کو ایک فائل بھیجنا چاہتا ہے...", "آپ کو " FSI("3") " فائلیں بھیجنا چاہتا ہے...",
       "فائلیں: " LRI("2/5"), "کھولیں", "تصدیق کریں (منتخب شدہ " FSI("3") ")", FSI("A") " " FSI("B")},
      {AppLocale::vi, "Muốn gửi cho bạn một tệp...", "Muốn gửi cho bạn 3 tệp...", "Tệp: 2/5", "Mở",
       "Xác nhận (Đã chọn 3)", "A của B"},
  };
  // The device reports no platform locales, and the tables are the shipped ones provided by the
  // test support code.
  LocaleSettings settings(i18ntest::shippedTables(), [] { return std::vector<PlatformLocale>{}; });
  // initI18n runs before any plural lookup below.
  settings.initI18n();
  std::set<AppLocale> covered;
  // The covered set lets the loop below demand that every locale whose language is neither en nor
  // zh has exactly one row, and that no en or zh locale has one. A new translated locale therefore
  // needs a row here.
  for (const auto& c : cases) covered.insert(c.locale);
  for (AppLocale locale : allAppLocales()) {
    const bool translated = languageCode(locale) != "en" && languageCode(locale) != "zh";
    EXPECT_EQ(covered.count(locale), translated ? 1u : 0u) << languageTag(locale);
  }
  for (const auto& c : cases) {
    const auto table = settings.translations(c.locale);
    const std::string tag(languageTag(c.locale));
    // The counts 1 and 3 pick different plural forms, in some locales with different wording
    // rather than just a number.
    EXPECT_EQ(table->plural("receivePage.subTitle", 1), c.offerOne) << tag;
    EXPECT_EQ(table->plural("receivePage.subTitle", 3), c.offerThree) << tag;
    // The arguments are integers, and each locale formats them inside its own count text.
    EXPECT_EQ(table->text("progressPage.total.count", {{"done", 2}, {"total", 5}}), c.progress) << tag;
    EXPECT_EQ(table->text("tray.open"), c.trayOpen) << tag;
    // tray.open links to general.open, so the two lookups must agree in every locale.
    EXPECT_EQ(table->text("tray.open"), table->text("general.open")) << tag;
    EXPECT_EQ(table->text("supplement.has_select", {{"count", 3}}), c.selected) << tag;
    // The alias joins "A" and "B" with each locale's own separator: a word in some, a plain space
    // in many, no space at all in others.
    EXPECT_EQ(table->text("aliasGenerator.combination", {{"adjective", "A"}, {"fruit", "B"}}), c.alias)
        << tag;
  }
}

TEST(FurtherLocales, linked_keys_follow_their_target_and_untranslated_sections_stay_english) {
  LocaleSettings settings(i18ntest::shippedTables(), [] { return std::vector<PlatformLocale>{}; });
  // English is the reference that missing keys and lists fall back to.
  const auto en = settings.translations(AppLocale::en);
  // Greek lists neither sendPage.tooManyAttempts nor web.tooManyAttempts: both show the English text.
  const auto el = settings.translations(AppLocale::el);
  EXPECT_EQ(el->text("sendPage.tooManyAttempts"), en->text("web.tooManyAttempts"));
  // A list missing from the Greek table falls back to the English list as a whole.
  EXPECT_EQ(el->list("aliasGenerator.fruits"), en->list("aliasGenerator.fruits"));
  // Filipino lists the error dialog's title but not general.error, whose English text it links to.
  EXPECT_EQ(settings.translations(AppLocale::filPh)->text("dialogs.errorDialog.title"), "Error");
  const auto ar = settings.translations(AppLocale::ar);
  // In Arabic, web.waiting links to sendPage.waiting.
  EXPECT_EQ(ar->text("web.waiting"), ar->text("sendPage.waiting"));
  EXPECT_EQ(ar->text("dialogs.quickSaveNotice.title"), "حفظ سريع");
  // A key the Arabic table lacks shows the English text, both through a lookup of en and as a
  // literal.
  EXPECT_EQ(ar->text("receive_select_method_page.title"), en->text("receive_select_method_page.title"));
  EXPECT_EQ(ar->text("settingsTab.other.feedback"), "Feedback");
  // Serbian: the Latin table differs from the Cyrillic one in a few keys only.
  const auto sr = settings.translations(AppLocale::sr);
  const auto srCyrl = settings.translations(AppLocale::srCyrl);
  EXPECT_EQ(sr->text("supplement.upgrade"), "Proveri ažuriranja");
  EXPECT_EQ(srCyrl->text("supplement.upgrade"), "Провери ажурирања");
  EXPECT_EQ(sr->text("dialogs.qr.hint_receive"), srCyrl->text("dialogs.qr.hint_receive"));
  // The Latin and Cyrillic tables hold different web.language values, so the two share no single
  // table.
  EXPECT_EQ(sr->text("web.language"), "32");
  EXPECT_EQ(srCyrl->text("web.language"), "33");
  // Texts are kept as the translators wrote them, special characters included.
  EXPECT_EQ(ar->text("sendTab.help"), "تأكد من أن الهدف متصل بنفس شبكة Wi\u2011Fi");
  EXPECT_EQ(settings.translations(AppLocale::de)->text("supplement.device_online"), "[Online]");
  // The Japanese table keeps this title in English, and it is returned as written.
  EXPECT_EQ(settings.translations(AppLocale::ja)->text("dialogs.noSupport.title"), "Unsupported format");
}

}  // namespace
}  // namespace kestrow
