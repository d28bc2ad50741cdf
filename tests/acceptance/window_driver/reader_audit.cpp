#include "reader_audit.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QHash>
#include <QJsonArray>
#include <QMetaEnum>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <algorithm>
#include <functional>

#include "controls.h"

namespace kestrow {
namespace {

// The characters that only steer how a line is laid out (marks, embeddings, overrides, isolates): a
// reader says them as noise or stops at them, and a name carries none.
bool steersDirection(QChar c) {
  const auto u = c.unicode();
  return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
         (u >= 0x2066 && u <= 0x2069);
}

QString withoutDirectionMarks(QString text) {
  text.removeIf(steersDirection);
  return text;
}

// A text as a fault shows it: its direction marks written out, which would show as nothing.
QString markedOut(const QString& text) {
  QString out;
  for (const auto c : text)
    out += steersDirection(c) ? QString::asprintf("\\u%04X", c.unicode()) : QString(c);
  return out;
}

QString roleName(QAccessible::Role role) {
  const auto name = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
  return name ? QString::fromLatin1(name) : QString::number(role);
}

// How a fault names an interface: what it reads, its role and where it is, and the item it stands
// for.
QString describe(QAccessibleInterface* iface) {
  const auto rect = iface->rect();
  QString out = "\"" + markedOut(iface->text(QAccessible::Name).left(60)) + "\" (" + roleName(iface->role()) +
                " at " + QString::number(rect.x()) + "," + QString::number(rect.y()) + " " +
                QString::number(rect.width()) + "x" + QString::number(rect.height());
  if (auto* object = iface->object()) {
    out += ", " + QString::fromLatin1(object->metaObject()->className());
    // The nearest named object it lies in, to find it in the views.
    for (auto* above = object; above;) {
      if (!above->objectName().isEmpty()) {
        out += " in " + above->objectName();
        break;
      }
      auto* item = asItem(above);
      above = item && item->parentItem() ? item->parentItem() : above->parent();
    }
  }
  return out + ")";
}

// The item an interface stands for: its own object, or the item that object lies in (a non-visual
// object's interface), or for an interface of no object (a link in a text) its parent's.
QQuickItem* itemOf(QAccessibleInterface* iface) {
  for (int up = 0; iface && up < 50; iface = iface->parent(), ++up) {
    for (auto* object = iface->object(); object; object = object->parent())
      if (auto* item = asItem(object)) return item;
  }
  return nullptr;
}

QRectF sceneRectOf(QQuickItem* item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The item that holds the window's popups (dialogs, menus, pages opened over a dialog).
QQuickItem* overlayOf(QQuickWindow& window) {
  auto* root = window.contentItem();
  while (root->parentItem()) root = root->parentItem();
  std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
    if (item->inherits("QQuickOverlay")) return item;
    for (auto* child : item->childItems())
      if (auto* found = find(child)) return found;
    return nullptr;
  };
  return find(root);
}

// The popup (its item in the overlay) that the item lies in; null for an item of the window's pages.
QQuickItem* layerOf(QQuickItem* item, QQuickItem* overlay) {
  for (; item && item->parentItem(); item = item->parentItem())
    if (item->parentItem() == overlay) return item;
  return nullptr;
}

// Why a person does not see the item, or empty when they do: hidden or faded out (it or anything it
// lies in), a page of a page stack that is not its top, or in a layer under a popup that covers the
// whole window.
QString unseen(QQuickItem* item, QQuickWindow& window, QQuickItem* overlay) {
  if (!shown(item)) return "it or what it lies in is hidden or faded out";
  // A scroll bar stays visible while the style fades its handle and track out (the list is not being
  // scrolled, or has nothing to scroll): then nothing of it shows.
  if (item->inherits("QQuickScrollBar") || item->inherits("QQuickScrollIndicator")) {
    const auto drawn = [&](const char* part) {
      auto* partItem = item->property(part).value<QQuickItem*>();
      return partItem && shown(partItem);
    };
    if (!drawn("contentItem") && !drawn("background")) return "its handle and track are faded out";
  }
  for (auto* page = item; page && page->parentItem(); page = page->parentItem()) {
    auto* stack = page->parentItem();
    if (!stack->inherits("QQuickStackView")) continue;
    if (page != stack->property("currentItem").value<QObject*>())
      return "it is on a page under the page shown (" + stack->objectName() + ")";
  }
  if (!overlay) return {};
  const auto layers = overlay->childItems();
  auto* layer = layerOf(item, overlay);
  // Painted in the order of their stacking, then of their coming: the window's pages first.
  QList<QQuickItem*> order = layers;
  std::stable_sort(order.begin(), order.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
  const auto from = layer ? order.indexOf(layer) + 1 : 0;
  const QRectF whole(0, 0, window.width(), window.height());
  for (auto i = from; i < order.size(); ++i) {
    auto* above = order[i];
    if (!above->inherits("QQuickPopupItem") || !shown(above)) continue;
    const auto rect = sceneRectOf(above);
    if (rect.contains(whole.adjusted(1, 1, -1, -1)))
      return "it lies under " +
             (above->objectName().isEmpty() ? describe(QAccessible::queryAccessibleInterface(above))
                                            : above->objectName()) +
             ", which covers the window";
  }
  return {};
}

// The text a text item shows, as plain text: rich text's markup left out.
QString plainTextOf(QQuickItem* item) {
  const auto text = item->property("text").toString();
  // Text.PlainText, Text.RichText, Text.MarkdownText; Text.StyledText and Text.AutoText take markup
  // when the text looks like some.
  const auto format = item->property("textFormat").toInt();
  if (format == 0) return text;
  if (format == 3) return QTextDocumentFragment::fromMarkdown(text).toPlainText();
  if (format == 1 || Qt::mightBeRichText(text)) return QTextDocumentFragment::fromHtml(text).toPlainText();
  return text;
}

// Whether the item's own interface is left out on purpose (Accessible.ignored): a decoration whose
// meaning is read elsewhere.
bool ignoredForReaders(QQuickItem* item) {
  for (auto* child : item->children())
    if (child->inherits("QQuickAccessibleAttached")) return child->property("ignored").toBool();
  return false;
}

// Whether some of the item shows in the window: inside it and inside every item that clips it (a
// list's text scrolled out of its view is not).
bool onScreen(QQuickItem* item, QQuickWindow& window) {
  auto rect = sceneRectOf(item).intersected(QRectF(0, 0, window.width(), window.height()));
  for (auto* above = item->parentItem(); above && !rect.isEmpty(); above = above->parentItem())
    if (above->clip()) rect = rect.intersected(sceneRectOf(above));
  return !rect.isEmpty();
}

// How a fault names an item: the nearest named item it lies in, and where it is.
QString describeItem(QQuickItem* item) {
  const auto rect = sceneRectOf(item).toRect();
  QString out = QString::fromLatin1(item->metaObject()->className()) + " at " + QString::number(rect.x()) +
                "," + QString::number(rect.y()) + " " + QString::number(rect.width()) + "x" +
                QString::number(rect.height());
  for (auto* above = item; above; above = above->parentItem())
    if (!above->objectName().isEmpty()) return out + " in " + above->objectName();
  return out;
}

// Why a link inside a text (an interface of no object of its own, which a reader reaches as the
// text's child and moves to on the screen) has no place there: none at all (Qt measures a link of a
// right-to-left line from its end to its start, a rectangle of negative width), or one outside the
// text that shows it. Empty for any other interface, and for a link in its text.
QString misplacedLink(QAccessibleInterface* iface) {
  if (iface->role() != QAccessible::Link || iface->object()) return {};
  auto* text = iface->parent();
  auto* textItem = text ? asItem(text->object()) : nullptr;
  if (!textItem || !(textItem->inherits("QQuickText") || textItem->inherits("QQuickTextEdit"))) return {};
  const auto rect = iface->rect();
  if (rect.isEmpty()) return "it has no place on the screen";
  // Its middle: a text drawn past its box (its last line's descent, a box made shorter than its line)
  // draws its links there too.
  const auto around = text->rect();
  if (!around.adjusted(-1, -1, 1, 1).contains(rect.center()))
    return "it is placed at " + QString::number(rect.x()) + "," + QString::number(rect.y()) + " " +
           QString::number(rect.width()) + "x" + QString::number(rect.height()) + ", outside its text (" +
           QString::number(around.x()) + "," + QString::number(around.y()) + " " +
           QString::number(around.width()) + "x" + QString::number(around.height()) + ")";
  return {};
}

// What a person reaches and must be able to call: a control that takes the focus or typed text, a
// page, a dialog, a menu and its items, a layer of pages. Texts are named by what they show, and a
// scroll bar by its role.
bool needsName(QAccessibleInterface* iface) {
  switch (iface->role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Dialog:
    case QAccessible::AlertMessage:
    case QAccessible::PopupMenu:
    case QAccessible::LayeredPane:
    case QAccessible::ListItem:
      return true;
    case QAccessible::StaticText:
    case QAccessible::ScrollBar:
      return false;
    default:
      break;
  }
  if (iface->state().editable) return true;
  auto* item = asItem(iface->object());
  return item && item->activeFocusOnTab();
}

// The tree as Qt builds it while a reader runs (the program runs without one): as if one had come, as
// the desktop's bridge tells Qt. QAccessible::setActive alone only tells the controls, and they name
// themselves only while the platform says a reader is there.
void readerComes() {
  if (auto* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
      platform && !platform->isActive())
    platform->setActive(true);
}

}  // namespace

QJsonObject pressForReader(QQuickItem* item, const QString& path) {
  const auto fail = [&](const QString& why) { return QJsonObject{{"ok", false}, {"error", path + why}}; };
  if (!item) return fail(": no such control");
  readerComes();
  auto* iface = QAccessible::queryAccessibleInterface(item);
  auto* actions = iface ? iface->actionInterface() : nullptr;
  const auto press = QAccessibleActionInterface::pressAction();
  if (!actions || !actions->actionNames().contains(press)) return fail(" offers no Press to screen readers");
  actions->doAction(press);
  return {{"ok", true}};
}

QJsonObject auditReader(QQuickWindow& window, const QStringList& texts,
                        const QList<ControlText>& controlTexts) {
  readerComes();
  auto* root = QAccessible::queryAccessibleInterface(&window);
  auto* overlay = overlayOf(window);
  const auto windowRect = root ? root->rect() : QRect();
  QJsonArray faults;
  QStringList read;
  // What the interface of each object read as shown says: its name and description.
  QHash<QObject*, QString> readBy;
  QSet<QAccessible::Id> seen;
  // What a shown interface reads: kept for the texts it must read, and without direction marks.
  const auto checkRead = [&](QAccessibleInterface* iface, const QString& who) {
    const auto name = iface->text(QAccessible::Name), description = iface->text(QAccessible::Description);
    read.push_back(name);
    read.push_back(iface->text(QAccessible::Value));
    read.push_back(description);
    if (iface->object()) readBy.insert(iface->object(), name + "\n" + description);
    if (needsName(iface) && !hasWords(name)) faults.push_back(who + ": no name");
    if (name != withoutDirectionMarks(name))
      faults.push_back(who + ": its name \"" + markedOut(name) + "\" carries direction marks");
    if (description != withoutDirectionMarks(description))
      faults.push_back(who + ": its description \"" + markedOut(description) + "\" carries direction marks");
  };
  std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* iface, int depth) {
    if (!iface || !iface->isValid() || depth > 200) return;
    const auto id = QAccessible::uniqueId(iface);
    if (seen.contains(id)) return;
    seen.insert(id);
    const auto state = iface->state();
    if (!state.invisible && iface != root) {
      const auto who = describe(iface);
      auto* item = itemOf(iface);
      if (!item) {
        faults.push_back(who + ": shown to readers, yet no item of the window holds it");
      } else if (const auto why = unseen(item, window, overlay); !why.isEmpty()) {
        faults.push_back(who + ": shown to readers, yet " + why);
      } else if (const auto place = misplacedLink(iface); !place.isEmpty()) {
        // Read, but with no place to show or to move to: what it reads is checked all the same.
        faults.push_back(who + ": shown to readers, yet " + place);
        checkRead(iface, who);
      } else if (iface->rect().isEmpty()) {
        // Nowhere on the screen: an interface that a web view's engine builds for a page it has not
        // laid out. Qt's own interfaces of an item without a size say they are invisible.
      } else if (!state.offscreen && !iface->rect().intersects(windowRect)) {
        faults.push_back(who + ": shown to readers, yet placed outside the window");
      } else {
        checkRead(iface, who);
      }
    }
    for (int i = 0; i < iface->childCount(); ++i) walk(iface->child(i), depth + 1);
  };
  walk(root, 0);
  // Every text a person sees on the screen, which some name, description or value must read.
  QStringList heard;
  for (const auto& r : read)
    if (const auto plain = withoutDirectionMarks(r).simplified(); !plain.isEmpty()) heard.push_back(plain);
  // A glyph without letters or digits (a cross, a pencil) drawn in a control that a reader reads by
  // its name: the control's icon, whose meaning is that name.
  const auto iconOfNamedControl = [&](QQuickItem* item, const QString& plain) {
    if (hasWords(plain)) return false;
    for (auto* above = item->parentItem(); above; above = above->parentItem())
      if (readBy.contains(above)) return hasWords(readBy.value(above));
    return false;
  };
  std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
    if (!item->isVisible() || item->opacity() <= 0) return;
    if ((item->inherits("QQuickText") || item->inherits("QQuickTextEdit")) && !ignoredForReaders(item)) {
      const auto plain = withoutDirectionMarks(plainTextOf(item)).simplified();
      if (!plain.isEmpty() && !iconOfNamedControl(item, plain) &&
          std::none_of(heard.begin(), heard.end(), [&](const QString& h) { return h.contains(plain); }) &&
          onScreen(item, window) && unseen(item, window, overlay).isEmpty())
        faults.push_back("\"" + markedOut(plain.left(60)) + "\" (" + describeItem(item) +
                         "): shown, yet no screen reader reaches it");
    }
    for (auto* child : item->childItems()) look(child);
  };
  look(window.contentItem());
  // A shown text holds direction marks that lay its line out, which what a reader reads has not.
  for (const auto& text : texts) {
    const auto plain = withoutDirectionMarks(text);
    const auto found = std::any_of(
        read.begin(), read.end(), [&](const QString& r) { return withoutDirectionMarks(r).contains(plain); });
    if (!found) faults.push_back("\"" + plain + "\": shown, yet no name or value a reader reads holds it");
  }
  for (const auto& control : controlTexts) {
    const auto plain = withoutDirectionMarks(control.text);
    if (!control.item) {
      faults.push_back(control.path + ": not found");
    } else if (!readBy.contains(control.item)) {
      faults.push_back(control.path + ": not read as shown, so neither is \"" + plain + "\"");
    } else if (!withoutDirectionMarks(readBy.value(control.item)).contains(plain)) {
      faults.push_back(control.path + ": read as \"" +
                       markedOut(readBy.value(control.item)).replace("\n", "\", \"") + "\", without \"" +
                       plain + "\" that it shows");
    }
  }
  return {{"ok", true}, {"faults", faults}};
}

}  // namespace kestrow
