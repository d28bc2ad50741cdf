#include "widgets/reader_interfaces.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuickTemplates2/private/qquickabstractbutton_p.h>
#include <QtQuickTemplates2/private/qquickabstractbutton_p_p.h>
#include <QAccessible>
#include <QHash>
#include <QQuickItem>

namespace kestrow {
namespace {

constexpr const char* readerNameProperty = "readerName";

bool laysOutDirection(QChar c) {
  const auto u = c.unicode();
  return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
         (u >= 0x2066 && u <= 0x2069);
}

// A name or description as a reader is to say it.
QString readable(QAccessible::Text type, QString text) {
  if (type == QAccessible::Name || type == QAccessible::Description) text.removeIf(laysOutDirection);
  return text;
}

// Whether an item draws anything: visible, and neither it nor what it lies in faded out.
bool draws(const QQuickItem* item) {
  if (!item || !item->isVisible()) return false;
  for (; item; item = item->parentItem())
    if (item->opacity() <= 0) return false;
  return true;
}

// What a click's release does to a button, for the reader's press: a checkable one takes its next
// state (as the button itself, or its QML, decides), then the button is triggered (its action, or
// its clicked signal).
class ButtonPress : public QQuickAbstractButton {
 public:
  static void press(QQuickAbstractButton* button) {
    if (!button->isEnabled()) return;
    if (button->isCheckable()) (button->*&ButtonPress::nextCheckState)();
    QQuickAbstractButtonPrivate::get(button)->trigger();
  }
};

// A link inside a text, as Qt Quick's own interface of it tells readers, with two corrections: its
// name without the direction marks a mirrored line wraps it in (an English link in Arabic was read
// "share it with them >\u2069"), and its place on the screen a rectangle a reader can go to: in a
// right-to-left line Qt measures it from its end to its start, a rectangle of negative width that
// readers take for none. It holds the id of Qt's interface, which its text's interface owns.
class ReaderLink : public QAccessibleInterface {
 public:
  explicit ReaderLink(QAccessible::Id inner) : _inner(inner) {}

  QAccessible::Id innerId() const { return _inner; }
  QAccessibleInterface* inner() const { return QAccessible::accessibleInterface(_inner); }

  bool isValid() const override {
    auto* link = inner();
    return link && link->isValid();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    auto* link = inner();
    return link ? link->window() : nullptr;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    auto* link = inner();
    return link ? link->parent() : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text type) const override {
    auto* link = inner();
    return link ? readable(type, link->text(type)) : QString();
  }
  void setText(QAccessible::Text type, const QString& text) override {
    if (auto* link = inner()) link->setText(type, text);
  }
  QRect rect() const override {
    auto* link = inner();
    return link ? link->rect().normalized() : QRect();
  }
  QAccessible::Role role() const override {
    auto* link = inner();
    return link ? link->role() : QAccessible::NoRole;
  }
  QAccessible::State state() const override {
    auto* link = inner();
    if (link) return link->state();
    QAccessible::State gone;
    gone.invisible = true;
    return gone;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    auto* link = inner();
    return link ? link->interface_cast(type) : nullptr;
  }

 private:
  QAccessible::Id _inner;
};

// Qt Quick's own interface of an item, read as reader_interfaces.h tells.
class ReaderAccessible : public QAccessibleQuickItem {
 public:
  using QAccessibleQuickItem::QAccessibleQuickItem;

  ~ReaderAccessible() override {
    for (const auto id : std::as_const(_links)) QAccessible::deleteAccessibleInterface(id);
  }

  QString text(QAccessible::Text type) const override {
    auto out = QAccessibleQuickItem::text(type);
    if (type == QAccessible::Name && out.isEmpty() && state().passwordEdit)
      out = object()->property(readerNameProperty).toString();
    return readable(type, out);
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

  QAccessibleInterface* child(int index) const override { return ours(QAccessibleQuickItem::child(index)); }
  QAccessibleInterface* childAt(int x, int y) const override {
    return ours(QAccessibleQuickItem::childAt(x, y));
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (auto it = _links.cbegin(); it != _links.cend(); ++it) {
      if (QAccessible::accessibleInterface(it.value()) == child)
        return QAccessibleQuickItem::indexOfChild(QAccessible::accessibleInterface(it.key()));
    }
    return QAccessibleQuickItem::indexOfChild(child);
  }

  // Press presses: Qt Quick calls only a press handler the item declares (Accessible.onPressAction),
  // and a plain button, which has none, did nothing when a reader pressed it.
  void doAction(const QString& name) override {
    auto* button = qobject_cast<QQuickAbstractButton*>(item());
    if (button && name == QAccessibleActionInterface::pressAction()) {
      auto* attached = QQuickAccessibleAttached::attachedProperties(button);
      if (attached && attached->doAction(name)) return;
      ButtonPress::press(button);
      return;
    }
    QAccessibleQuickItem::doAction(name);
  }

 private:
  // A link of the text, Qt's interface of it, as a ReaderLink; any other child as it is.
  QAccessibleInterface* ours(QAccessibleInterface* child) const {
    if (!child || child->object() || child->role() != QAccessible::Link) return child;
    const auto inner = QAccessible::uniqueId(child);
    if (const auto known = _links.constFind(inner); known != _links.cend())
      if (auto* link = QAccessible::accessibleInterface(known.value())) return link;
    // Qt makes the links anew when the text changes: the ones of its old links go with them.
    for (auto it = _links.begin(); it != _links.end();) {
      if (QAccessible::accessibleInterface(it.key())) {
        ++it;
        continue;
      }
      QAccessible::deleteAccessibleInterface(it.value());
      it = _links.erase(it);
    }
    auto* link = new ReaderLink(inner);
    _links.insert(inner, QAccessible::registerAccessibleInterface(link));
    return link;
  }

  // Qt's interface of each link (by id) to ours.
  mutable QHash<QAccessible::Id, QAccessible::Id> _links;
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
