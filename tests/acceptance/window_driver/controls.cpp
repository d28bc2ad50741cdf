#include "controls.h"

#include <private/qquicktext_p.h>
#include <private/qquicktext_p_p.h>

#include <QAccessible>
#include <QFont>
#include <QGlyphRun>
#include <QQuickItem>
#include <QTextLayout>
#include <algorithm>
#include <utility>
#include <vector>

namespace kestrow {

QQuickItem* asItem(QObject* object) {
  return qobject_cast<QQuickItem*>(object);
}

QQuickItem* popupFrame(QObject* object) {
  if (asItem(object)) return nullptr;
  auto* content = asItem(object->property("contentItem").value<QObject*>());
  if (!content) return nullptr;
  return content->parentItem() ? content->parentItem() : content;
}

bool shown(QObject* object) {
  auto* item = asItem(object);
  // A popup counts once it has finished opening.
  if (!item) return object->property(object->property("opened").isValid() ? "opened" : "visible").toBool();
  if (!item->isVisible()) return false;
  for (; item; item = item->parentItem())
    if (item->opacity() <= 0) return false;
  return true;
}

QString textOf(QObject* object) {
  for (const char* property : {"text", "title", "currentText"}) {
    const auto value = object->property(property);
    if (value.isValid()) return value.toString();
  }
  return {};
}

QString drawnText(QQuickItem* item) {
  auto* text = qobject_cast<QQuickText*>(item);
  if (!text || text->textFormat() == QQuickText::RichText) return {};
  // Plain and styled text are laid out in this one layout, which the scene graph draws.
  QTextLayout& layout = QQuickTextPrivate::get(text)->layout;
  const QString characters = layout.text();
  QStringList lines;
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    std::vector<std::pair<qreal, QChar>> drawn;
    for (int at = line.textStart(); at < line.textStart() + line.textLength(); ++at) {
      if (characters[at].category() == QChar::Other_Format) continue;
      const auto runs = line.glyphRuns(at, 1);
      if (runs.isEmpty() || runs.front().positions().isEmpty()) continue;
      drawn.emplace_back(runs.front().positions().front().x(), characters[at]);
    }
    std::stable_sort(drawn.begin(), drawn.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QString read;
    for (const auto& [x, c] : drawn) read += c;
    lines.push_back(read);
  }
  return lines.join('\n');
}

QString accessibleName(QQuickItem* item) {
  auto* accessible = QAccessible::queryAccessibleInterface(item);
  return accessible ? accessible->text(QAccessible::Name) : QString();
}

QString spokenName(QQuickItem* item) {
  const auto name = accessibleName(item);
  return name.isEmpty() ? textOf(item) : name;
}

bool pressable(QQuickItem* item) {
  if (item->inherits("QQuickAbstractButton")) return true;
  // A page (a dialog's frame too) calls itself a tab to screen readers; nobody presses it.
  if (item->inherits("QQuickPage")) return false;
  auto* accessible = QAccessible::queryAccessibleInterface(item);
  if (!accessible) return false;
  switch (accessible->role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::ComboBox:
      return true;
    default:
      return false;
  }
}

bool hasWords(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

namespace {

// Whether the button is the toolkit's own Button as the style ships it: no component of the
// application's (FlatTextButton, FilledButton...) stands between it and the toolkit's button.
bool theStylesOwnButton(QObject* button) {
  for (auto* meta = button->metaObject(); meta && QByteArray(meta->className()) != "QQuickButton";
       meta = meta->superClass())
    if (!QByteArray(meta->className()).startsWith("Button_QMLTYPE")) return false;
  return true;
}

}  // namespace

bool drawnByTheStyle(QQuickItem* item) {
  if (!item->inherits("QQuickButton")) return false;
  if (auto* label = asItem(item->property("contentItem").value<QObject*>())) {
    const auto font = label->property("font");
    const auto text = textOf(item);
    const bool small =
        std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() && c.isLower(); });
    if (font.isValid() && font.value<QFont>().capitalization() == QFont::AllUppercase && small) return true;
  }
  auto* background = asItem(item->property("background").value<QObject*>());
  if (!background) return false;
  const auto children = background->childItems();
  const bool stylesBackground = std::any_of(children.begin(), children.end(), [](QQuickItem* child) {
    return QByteArray(child->metaObject()->className()).contains("Ripple");
  });
  if (!stylesBackground) return false;
  // A text on the style's own button, even flat and in a dialog that spells it as written, is the
  // style's label and spacing beside the application's text buttons.
  if (hasWords(textOf(item)) && theStylesOwnButton(item)) return true;
  return !item->property("flat").toBool();
}

}  // namespace kestrow
