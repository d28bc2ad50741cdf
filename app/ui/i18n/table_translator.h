#pragma once

#include <QTranslator>
#include <string_view>

namespace kestrow {

class LocaleSettings;
class Translations;

// Lets `qsTr("general.cancel")` in QML read the current text table: the source text is the key path.
// Anything that is not one of our keys (Qt's own strings) gets no answer, so Qt keeps its default.
// Thread-safe: Qt may translate from any thread, and the table is read through LocaleSettings.
class TableTranslator : public QTranslator {
  Q_OBJECT

 public:
  explicit TableTranslator(const LocaleSettings& settings, QObject* parent = nullptr);

  // A plural key picks its form for `n` and fills "{count}" with it; n < 0 means no count.
  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override { return false; }

  // `text` as the screen shows the key's text. A text that a right-to-left language lacks reads in
  // English: a right-to-left line (U+200F), aligned as the page's other lines, holding the English as
  // a left-to-right run of its own (U+2066 ... U+2069), so that its final stop stays at its end.
  static QString shown(const Translations& table, std::string_view key, QString text);
  // A line composed of several texts with markup between them (a link, a bold or coloured run): the
  // English runs `shown` made that stand side by side, only markup and word spaces between them (the
  // space a line puts between a question and its link), become one run that reads in its own order.
  // As runs of their own, the right-to-left line set them from right to left.
  static QString joined(QString line);

 private:
  const LocaleSettings& _settings;
};

}  // namespace kestrow
