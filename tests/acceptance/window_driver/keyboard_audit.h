#pragma once

#include <QJsonObject>

class QQuickItem;
class QQuickWindow;

namespace kestrow {

// The screen shown, as a person without a mouse meets it. Tab is pressed until the focus comes round
// again; then every control a mouse could press there (a button, a link, a box, a text field, or an
// item that a left click or tap acts on), in the dialog that holds the focus or else on the page, must
// have been reached by Tab, must have stood inside the window with its focus mark shown when it had
// the focus (the application's ring, not only a style's faint sign of it), must offer screen readers
// a press action, and must have a name a screen reader can say: words, not markup. Tab must never
// stop on something hidden (a list's row kept aside for reuse). The dialog itself must be named too,
// and no text shown is read with its markup. Nothing on a hidden tab or page may be reported to screen
// readers as showing.
//   {"ok":true,"chain":["languageRow (shows \"Language\")",...],"faults":["signInButton: no name",...]}
QJsonObject auditKeyboard(QQuickWindow& window);

// The control the keyboard's focus is on, by its name (or the name of the nearest named item it lies
// in); the names of all the named items it lies in, outermost first ("pageStack/tabPages/tab1/…");
// whether it is shown; whether it shows its mark (one the mouse or the program gave the focus shows
// none); whether it lies in a popup.
QJsonObject focusedControl(QQuickWindow& window);

}  // namespace kestrow
