#include "i18n/table_translator.h"

#include "core/i18n/locale_settings.h"

namespace kestrow {

TableTranslator::TableTranslator(const LocaleSettings& settings, QObject* parent)
    : QTranslator(parent), _settings(settings) {}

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
      if (n >= 0) return QString::fromStdString(table->text(key, {{"count", n}}));
      const std::string_view text = table->text(key);
      return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case TextEntry::Kind::plural:
      return QString::fromStdString(table->plural(key, n < 0 ? 0 : n));
    case TextEntry::Kind::list:
      break;
  }
  return {};
}

}  // namespace kestrow
