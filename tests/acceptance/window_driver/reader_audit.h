#pragma once

#include <QJsonObject>
#include <QStringList>

class QQuickWindow;

namespace kestrow {

// The screen shown, as a screen reader reads it: the accessible interfaces that Qt hands the desktop's
// accessibility bridge, walked from the window's own down through their children (what a reader walks
// over AT-SPI). Faults:
// - an interface told to readers as shown (its state not invisible) that a person does not see: its
//   item hidden or faded out, on a page under another page or a tab not shown, in a dialog under a page
//   that covers the window, or placed outside the window;
// - a control that takes the focus or typed text, a page, a dialog or a menu without a name;
// - a text of `texts` (shown on the screen) that no name or value in the tree reads.
//   {"ok":true,"faults":["share it with them > (Link at 0,0 172x17): shown to readers, yet ..."]}
QJsonObject auditReader(QQuickWindow& window, const QStringList& texts);

}  // namespace kestrow
