#include "i18n/table_translator.h"

#include <QRegularExpression>

#include "core/i18n/bidi_text.h"
#include "core/i18n/locale_settings.h"

namespace kestrow {

TableTranslator::TableTranslator(const LocaleSettings& settings, QObject* parent)
    : QTranslator(parent), _settings(settings) {}

QString TableTranslator::shown(const Translations& table, std::string_view key, QString text) {
  if (!BidiText::isRightToLeft(table.locale()) || !table.readsInEnglish(key)) return text;
  // A line that reads right to left, so that it aligns as the page's other lines do, holding the
  // English as a left-to-right run of its own, so that its final stop stays at its end.
  return QChar(0x200F) + (QChar(0x2066) + text + QChar(0x2069));
}

QString TableTranslator::joined(QString line) {
  // The end of one English run, the tags and word spaces between, the start of the next.
  static const QRegularExpression seam(QStringLiteral("\u2069((?:<[^<>]*>|\\s)*)\u200F\u2066"));
  return line.replace(seam, QStringLiteral("\\1"));
}

QString TableTranslator::translate(const char* /*context*/, const char* sourceText,
                                   const char* /*disambiguation*/, int n) const {
  if (!sourceText) return {};
  const std::string_view key(sourceText);
  // Our keys are dotted paths or the three root texts; skip the lookup for everything else.
  if (key.find('.') == std::string_view::npos && key != "appName" && key != "locale" &&
      key != "imageLanguage") {
    return {};
  }
  const auto table = _settings.currentTranslations();
  switch (table->kind(key).value_or(TextEntry::Kind::list)) {
    case TextEntry::Kind::text:
    case TextEntry::Kind::link: {
      if (n >= 0) return shown(*table, key, QString::fromStdString(table->text(key, {{"count", n}})));
      const std::string_view text = table->text(key);
      return shown(*table, key, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    case TextEntry::Kind::plural:
      return shown(*table, key, QString::fromStdString(table->plural(key, n < 0 ? 0 : n)));
    case TextEntry::Kind::list:
      break;
  }
  return {};
}

}  // namespace kestrow
