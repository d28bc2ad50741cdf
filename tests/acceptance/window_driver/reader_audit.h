#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace kestrow {

// A text that one control's own interface must read, in its name or description (a tab's unread
// count): the control as the window driver finds it, null when it is not there.
struct ControlText {
  QString path;
  QQuickItem* item = nullptr;
  QString text;
};

// The screen shown, as a screen reader reads it: the accessible interfaces that Qt hands the desktop's
// accessibility bridge, walked from the window's own down through their children (what a reader walks
// over AT-SPI). Faults:
// - an interface told to readers as shown (its state not invisible) that a person does not see: its
//   item hidden or faded out, a scroll bar whose handle and track are faded out, on a page under
//   another page or a tab not shown, in a dialog under a page or dialog that covers the window, or
//   placed outside the window;
// - a link inside a text with no place on the screen (a rectangle of no size, which a reader cannot go
//   to or show), or with one outside the text that draws it;
// - a control that takes the focus or typed text, a page, a dialog or a menu without a name;
// - a name or description that carries direction marks (U+200E, U+200F, U+061C, U+202A to U+202E,
//   U+2066 to U+2069), which lay out a line but mean nothing read aloud;
// - a text of `texts` (shown on the screen) that no name or value in the tree reads, direction marks
//   aside;
// - a text of `controlTexts` that its control's interface does not read;
// - a text item (Text, Label, TextEdit) that a person sees, not hidden, faded out, scrolled out of
//   view or covered, whose plain text (rich text's markup left out, direction marks aside) no name,
//   description or value in the tree holds: no reader reaches it. A glyph without letters or digits
//   drawn in a control read by its name is that control's icon; an item that says it is ignored
//   (Accessible.ignored) is a decoration whose meaning is read elsewhere.
//   {"ok":true,"faults":["\"share it with them >\" (Link at 723,94 -332x20): shown to readers, yet ..."]}
QJsonObject auditReader(QQuickWindow& window, const QStringList& texts,
                        const QList<ControlText>& controlTexts);

// What a screen reader's Press does: the action of that name on the control's own interface, where a
// reader calls it (not a click, nor a key). A control that does not offer it fails:
//   {"ok":false,"error":"shareLinkButton offers no Press to screen readers"}
QJsonObject pressForReader(QQuickItem* item, const QString& path);

}  // namespace kestrow
