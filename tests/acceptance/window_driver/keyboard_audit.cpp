#include "keyboard_audit.h"

#include <private/qquickitem_p.h>
#include <private/qquickwindow_p.h>
#include <QAccessible>
#include <QCoreApplication>
#include <QJsonArray>
#include <QMetaMethod>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <functional>

#include "controls.h"

namespace kestrow {
namespace {

// Whether anything listens to the object's signal of that name, a QML handler included: a mouse area
// or tap handler that nobody listens to only keeps a press from what lies under it.
bool listened(QObject* object, const char* signal) {
  struct Peek : QObject {
    using QObject::isSignalConnected;
  };
  const auto* meta = object->metaObject();
  for (int i = 0; i < meta->methodCount(); ++i) {
    const auto method = meta->method(i);
    if (method.methodType() == QMetaMethod::Signal && method.name() == signal &&
        (object->*(&Peek::isSignalConnected))(method))
      return true;
  }
  return false;
}

bool takesLeftButton(QObject* object) {
  const auto buttons = object->property("acceptedButtons");
  return !buttons.isValid() || (buttons.toInt() & Qt::LeftButton) != 0;
}

bool isTextInput(QQuickItem* item) {
  return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// The control a person presses (or types into) through this object; null when it is none. A mouse
// area or a tap handler acts for the item it lies on, unless it says it is a control itself; a text
// with links is pressed where its links are.
QQuickItem* controlOf(QObject* object) {
  if (auto* item = asItem(object)) {
    if (isTextInput(item)) return item->property("readOnly").toBool() ? nullptr : item;
    if (pressable(item)) return item;
    // A text with a link in it.
    if (item->inherits("QQuickText") && listened(item, "linkActivated")) return item;
    if (item->inherits("QQuickMouseArea") && item->isEnabled() && takesLeftButton(item) &&
        listened(item, "clicked"))
      return item->parentItem();
    return nullptr;
  }
  if (object->inherits("QQuickTapHandler") && object->property("enabled").toBool() &&
      takesLeftButton(object) && listened(object, "tapped")) {
    auto* target = asItem(object->property("target").value<QObject*>());
    return target ? target : asItem(object->parent());
  }
  return nullptr;
}

// Marked as no control for screen readers (Accessible.ignored): a backdrop whose tap only closes a
// menu or takes the focus away.
bool ignoredByReaders(QQuickItem* item) {
  for (auto* child : item->children())
    if (child->inherits("QQuickAccessibleAttached")) return child->property("ignored").toBool();
  return false;
}

void collectControls(QQuickItem* item, QList<QQuickItem*>& out, QSet<QQuickItem*>& seen) {
  if (!item->isVisible() || item->opacity() <= 0 || !item->isEnabled()) return;
  const auto consider = [&](QObject* object) {
    auto* control = controlOf(object);
    if (!control || seen.contains(control)) return;
    seen.insert(control);
    if (shown(control) && control->isEnabled() && !ignoredByReaders(control)) out.push_back(control);
  };
  consider(item);
  // Pointer handlers are objects, not items.
  for (auto* child : item->children())
    if (!asItem(child)) consider(child);
  for (auto* child : item->childItems()) collectControls(child, out, seen);
}

// Shown and drawn: a list's row kept aside for reuse (a record deleted, a row scrolled away) stays
// visible to Qt but is no longer drawn, nor is anything in it.
bool drawnOnScreen(QQuickItem* item) {
  if (!item || !shown(item)) return false;
  for (auto* above = item; above; above = above->parentItem())
    if (QQuickItemPrivate::get(above)->culled) return false;
  return true;
}

QQuickItem* popupOf(QQuickItem* item) {
  for (; item; item = item->parentItem())
    if (item->inherits("QQuickPopupItem")) return item;
  return nullptr;
}

// A dialog or alert, as screen readers announce it; not a menu or a bare popup.
bool isDialog(QQuickItem* popup) {
  auto* accessible = QAccessible::queryAccessibleInterface(popup);
  return accessible &&
         (accessible->role() == QAccessible::Dialog || accessible->role() == QAccessible::AlertMessage);
}

QRectF sceneRect(QQuickItem* item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Inside the window and inside everything that clips it (a scrolled list, a flickable page): all of
// it, or as much as the view can hold.
bool inView(QQuickItem* item, QQuickWindow& window) {
  const auto rect = sceneRect(item);
  QRectF view(0, 0, window.width(), window.height());
  for (auto* above = item->parentItem(); above; above = above->parentItem())
    if (above->clip()) view &= sceneRect(above);
  if (rect.isEmpty() || view.isEmpty()) return false;
  const auto seen = rect & view;
  return seen.width() >= std::min(rect.width(), view.width()) - 1 &&
         seen.height() >= std::min(rect.height(), view.height()) - 1;
}

// The first text shown in the item or in what it holds, to tell a control without a name.
QString shownText(QQuickItem* item) {
  const auto text = textOf(item).trimmed();
  if (!text.isEmpty()) return text;
  for (auto* child : item->childItems()) {
    if (!child->isVisible()) continue;
    if (auto found = shownText(child); !found.isEmpty()) return found;
  }
  return {};
}

QString label(QQuickItem* item) {
  static const QRegularExpression qmlSuffix("_QML(TYPE)?_\\d+$");
  auto out = item->objectName();
  if (out.isEmpty()) out = QString::fromLatin1(item->metaObject()->className()).remove(qmlSuffix);
  // The nearest named item it lies in, to tell the unnamed ones apart.
  for (auto* above = item->parentItem(); above; above = above->parentItem()) {
    if (!above->objectName().isEmpty()) {
      out = above->objectName() + "/" + out;
      break;
    }
  }
  const auto text = shownText(item);
  if (!text.isEmpty()) out += " (shows \"" + text.left(60) + "\")";
  return out;
}

// What a screen reader calls a control: its accessible name; a button, a link or a dialog without one
// is called by its text or title, as Qt names them once a reader runs (this program runs without one).
// A text field's text is what was typed, never its name.
QString nameOf(QQuickItem* item) {
  const auto name = accessibleName(item);
  if (!name.isEmpty() || isTextInput(item)) return name;
  return textOf(item);
}

bool carriesMarkup(const QString& name) {
  static const QRegularExpression markup("<\\s*/?\\s*[A-Za-z][^<>]*>|&(lt|gt|amp|nbsp|quot);");
  return markup.match(name).hasMatch();
}

void checkName(QQuickItem* item, const QString& who, QJsonArray& faults) {
  const auto name = nameOf(item);
  if (!hasWords(name))
    faults.push_back(who + ": no name");
  else if (carriesMarkup(name))
    faults.push_back(who + ": its name carries markup: " + name);
}

// How a control looks, as far as a focus mark goes: the items shown inside it, and whether each
// lights up (a style's ripple is active, a row is highlighted).
QList<QPair<QQuickItem*, bool>> lookOf(QQuickItem* control) {
  QList<QPair<QQuickItem*, bool>> out;
  std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
    if (!shown(item)) return;
    out.push_back({item, item->property("active").toBool() || item->property("highlighted").toBool()});
    for (auto* child : item->childItems()) visit(child);
  };
  visit(control);
  return out;
}

// A control whose look says nothing of the focus when compared before and after: a text field shows
// its cursor, a menu row its highlight, and a control under the pointer is lit by the pointer.
bool markedOtherwise(QQuickItem* control) {
  return isTextInput(control) || control->property("hovered").toBool() ||
         (control->inherits("QQuickMenuItem") && control->property("highlighted").toBool());
}

// The application's focus marks (rings named "focusMark") shown in a look: a style's own sign of the
// focus (the grey disc of a tool button) is too faint to be seen.
QList<QPointer<QQuickItem>> focusMarksOf(const QList<QPair<QQuickItem*, bool>>& look) {
  QList<QPointer<QQuickItem>> out;
  for (const auto& part : look)
    if (part.first->objectName() == QLatin1String("focusMark")) out.push_back(part.first);
  return out;
}

// Whether one of the marks shown with the focus is gone without it. A control inside the one left (a
// row's picture) may show a mark of its own; a mark gone with its item (a list's row dropped as the
// list scrolled) went as well.
bool focusMarkLeft(const QList<QPointer<QQuickItem>>& marks, const QList<QPair<QQuickItem*, bool>>& without) {
  return std::any_of(marks.begin(), marks.end(), [&](const QPointer<QQuickItem>& mark) {
    return !mark || std::none_of(without.begin(), without.end(),
                                 [&](const auto& other) { return other.first == mark.data(); });
  });
}

// A control that acts when clicked says so to screen readers: it offers them a press (or toggle)
// action. A text field is typed into instead.
bool offersPress(QQuickItem* control) {
  if (isTextInput(control)) return true;
  auto* accessible = QAccessible::queryAccessibleInterface(control);
  auto* actions = accessible ? accessible->actionInterface() : nullptr;
  if (!actions) return false;
  const auto names = actions->actionNames();
  return names.contains(QAccessibleActionInterface::pressAction()) ||
         names.contains(QAccessibleActionInterface::toggleAction());
}

// The texts a screen reader reads on the screen: shown, not marked as ignored.
void collectTexts(QQuickItem* item, QList<QQuickItem*>& out) {
  if (!item->isVisible() || item->opacity() <= 0) return;
  if (item->inherits("QQuickText") && !ignoredByReaders(item)) out.push_back(item);
  for (auto* child : item->childItems()) collectTexts(child, out);
}

// What lies on a tab or page that is not shown and still reads as showing to a screen reader: a
// control whose accessible state is not invisible while the item is.
void collectHiddenShowing(QQuickItem* item, QList<QQuickItem*>& out) {
  if (pressable(item) && !shown(item)) {
    auto* accessible = QAccessible::queryAccessibleInterface(item);
    if (accessible && !accessible->state().invisible) out.push_back(item);
  }
  for (auto* child : item->childItems()) collectHiddenShowing(child, out);
}

}  // namespace

QJsonObject auditKeyboard(QQuickWindow& window) {
  // The controls take the roles and actions a screen reader meets only once one runs (the program
  // runs without one): as if one did.
  QAccessible::setActive(true);
  window.requestActivate();
  QJsonArray chainLabels, faults;
  QList<QQuickItem*> chain;
  QSet<QQuickItem*> reached;
  auto* focusedBefore = window.activeFocusItem();
  // The control Tab left last, how it looked with the focus, and whether it shows the focus otherwise.
  QPointer<QQuickItem> left;
  QList<QPair<QQuickItem*, bool>> leftLook;
  QList<QPointer<QQuickItem>> leftMarks;
  bool leftMarked = false;
  for (int press = 0; press < 400; ++press) {
    QTest::keyClick(&window, Qt::Key_Tab);
    QCoreApplication::processEvents();
    // A person sees a frame between two presses: a list scrolled to the focused row lays out the
    // rows that came into view (the next Tab goes on to them) before the next frame is drawn.
    QQuickWindowPrivate::get(&window)->polishItems();
    auto* focused = window.activeFocusItem();
    // The focus mark is what changes in the control's look when the focus leaves it.
    if (left && left != focused && !leftMarked) {
      const auto after = lookOf(left);
      if (after == leftLook)
        faults.push_back(label(left) + ": Tab focuses it with no mark shown");
      else if (!focusMarkLeft(leftMarks, after))
        faults.push_back(label(left) +
                         ": Tab focuses it with only the style's faint mark, not the focus mark");
    }
    if (!focused || reached.contains(focused)) break;
    // Tab stops only where a person sees the control: never on a hidden row or page.
    if (!drawnOnScreen(focused)) faults.push_back(label(focused) + ": Tab focuses it while it is hidden");
    reached.insert(focused);
    chain.push_back(focused);
    chainLabels.push_back(label(focused));
    if (!inView(focused, window)) faults.push_back(label(focused) + ": Tab focuses it outside the window");
    left = focused;
    leftLook = lookOf(focused);
    leftMarks = focusMarksOf(leftLook);
    leftMarked = markedOtherwise(focused);
  }

  // The dialog that holds the focus, or else the page: what lies under a dialog is out of reach.
  auto* scope = popupOf(chain.isEmpty() ? focusedBefore : chain.front());
  if (scope && isDialog(scope)) checkName(scope, "the dialog", faults);
  QList<QQuickItem*> controls;
  QSet<QQuickItem*> seen;
  collectControls(scope ? scope : window.contentItem(), controls, seen);
  for (auto* control : controls) {
    const auto who = label(control);
    if (!reached.contains(control)) faults.push_back(who + ": Tab never reaches it");
    if (!offersPress(control)) faults.push_back(who + ": offers screen readers no press action");
    checkName(control, who, faults);
  }
  QList<QQuickItem*> texts;
  collectTexts(scope ? scope : window.contentItem(), texts);
  for (auto* text : texts) {
    const auto name = spokenName(text);
    if (carriesMarkup(name)) faults.push_back(label(text) + ": is read with its markup: " + name);
  }
  QList<QQuickItem*> hidden;
  collectHiddenShowing(window.contentItem(), hidden);
  for (auto* item : hidden) faults.push_back(label(item) + ": hidden, yet screen readers are told it shows");
  return {{"ok", true}, {"chain", chainLabels}, {"faults", faults}};
}

QJsonObject focusedControl(QQuickWindow& window) {
  auto* focused = window.activeFocusItem();
  QStringList names;
  for (auto* item = focused; item; item = item->parentItem())
    if (!item->objectName().isEmpty()) names.prepend(item->objectName());
  return {{"ok", true},
          {"name", names.isEmpty() ? QString() : names.back()},
          {"path", names.join('/')},
          {"shown", drawnOnScreen(focused)},
          // Marked as the focus marks show it (focusMark.qml): a control shows its mark only when the
          // keyboard gave it the focus, a plain item made a control whenever it has it.
          {"marked", focused && (!focused->property("visualFocus").isValid() ||
                                 focused->property("visualFocus").toBool())},
          {"inPopup", popupOf(focused) != nullptr}};
}

}  // namespace kestrow
