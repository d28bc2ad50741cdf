#include "widgets/password_field_names.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QAccessible>
#include <QQuickItem>

namespace kestrow {
namespace {

constexpr const char* readerNameProperty = "readerName";

// Qt Quick's own interface of the field, which reads the field's `readerName` where Qt has no name
// for it: Qt Quick's Accessible attached object answers an empty name while its state says
// "password edit", which a text input in password echo sets itself. Everything else (role, state,
// value, the text interface) is Qt's.
class PasswordFieldAccessible : public QAccessibleQuickItem {
 public:
  using QAccessibleQuickItem::QAccessibleQuickItem;

  QString text(QAccessible::Text type) const override {
    auto out = QAccessibleQuickItem::text(type);
    if (type == QAccessible::Name && out.isEmpty() && state().passwordEdit)
      out = object()->property(readerNameProperty).toString();
    return out;
  }
};

QAccessibleInterface* passwordFieldInterface(const QString&, QObject* object) {
  // A text input that names itself for this, and only one that Qt Quick would give an interface too
  // (it is accessible). Asked once per item, maybe before its echo mode is set: the interface checks
  // the password state whenever it is read.
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item || !item->inherits("QQuickTextInput") || !QQuickItemPrivate::get(item)->isAccessible)
    return nullptr;
  if (item->metaObject()->indexOfProperty(readerNameProperty) < 0) return nullptr;
  return new PasswordFieldAccessible(item);
}

}  // namespace

void namePasswordFields() {
  QAccessible::installFactory(passwordFieldInterface);
}

}  // namespace kestrow
