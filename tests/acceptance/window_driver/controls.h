#pragma once

#include <QString>

class QObject;
class QQuickItem;

namespace kestrow {

// How the window driver sees the controls of a window: what is shown, what a person can press and
// what a screen reader calls it.

QQuickItem* asItem(QObject* object);
// A popup (dialog, drawer, menu) is an object whose items hang in the window's overlay, not under
// the object itself: its subtree is the one of the item that frames its content. Null for an item.
QQuickItem* popupFrame(QObject* object);
// Shown as a person sees it: visible, and not faded out by the item or anything it lies in.
bool shown(QObject* object);
// The text a control shows: its text, title or current text.
QString textOf(QObject* object);
// The text an item draws, each line read from left to right as a person reads the screen: the order
// the bidirectional layout gave the characters, not the order they have in the string. Directional
// controls, which draw nothing, are left out; lines are joined by "\n". Null for an item that is no
// text, or shows rich text.
QString drawnText(QQuickItem* item);
// What a screen reader says for a control: its accessible name, or else the text it shows.
QString spokenName(QQuickItem* item);
// The name a screen reader gets from the accessibility tree alone.
QString accessibleName(QQuickItem* item);
// A control a person can press: a button of any kind, or an item that says it is one.
bool pressable(QQuickItem* item);
bool hasWords(const QString& text);
// A button the toolkit's style draws rather than the application: its label in the style's capitals
// ("DECLINE" where the application wrote "Decline"), a text on the style's own button rather than on
// one of the application's, or, raised, the style's grey box, whose shadow is a layer that the
// software renderer leaves out.
bool drawnByTheStyle(QQuickItem* item);

}  // namespace kestrow
