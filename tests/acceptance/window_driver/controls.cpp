#include "controls.h"

#include <QAccessible>
#include <QQuickItem>
#include <algorithm>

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

}  // namespace kestrow
