#include "widgets/reader_interfaces.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QAccessible>
#include <QQuickItem>

namespace kestrow {
namespace {

constexpr const char* readerNameProperty = "readerName";

bool laysOutDirection(QChar c) {
  const auto u = c.unicode();
  return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
         (u >= 0x2066 && u <= 0x2069);
}

// Whether an item draws anything: visible, and neither it nor what it lies in faded out.
bool draws(const QQuickItem* item) {
  if (!item || !item->isVisible()) return false;
  for (; item; item = item->parentItem())
    if (item->opacity() <= 0) return false;
  return true;
}

// Qt Quick's own interface of an item, read as reader_interfaces.h tells.
class ReaderAccessible : public QAccessibleQuickItem {
 public:
  using QAccessibleQuickItem::QAccessibleQuickItem;

  QString text(QAccessible::Text type) const override {
    auto out = QAccessibleQuickItem::text(type);
    if (type == QAccessible::Name && out.isEmpty() && state().passwordEdit)
      out = object()->property(readerNameProperty).toString();
    if (type == QAccessible::Name || type == QAccessible::Description) out.removeIf(laysOutDirection);
    return out;
  }

  QAccessible::State state() const override {
    auto out = QAccessibleQuickItem::state();
    if (!out.invisible &&
        (item()->inherits("QQuickScrollBar") || item()->inherits("QQuickScrollIndicator"))) {
      const auto part = [&](const char* name) { return item()->property(name).value<QQuickItem*>(); };
      if (!draws(part("contentItem")) && !draws(part("background"))) out.invisible = true;
    }
    return out;
  }
};

QAccessibleInterface* readerInterface(const QString&, QObject* object) {
  // Only an item that Qt Quick gives an interface too (it is accessible); the window keeps Qt's. Asked
  // once per item, maybe before a text field's echo mode is set or a scroll bar fades: the interface
  // looks whenever it is read.
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item || !QQuickItemPrivate::get(item)->isAccessible) return nullptr;
  return new ReaderAccessible(item);
}

}  // namespace

void installReaderInterfaces() {
  QAccessible::installFactory(readerInterface);
}

}  // namespace kestrow
