#include "widgets/focus_return.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace kestrow {
namespace {

bool inPopup(const QQuickItem* item) {
  for (; item; item = item->parentItem()) {
    if (item->inherits("QQuickPopupItem")) return true;
  }
  return false;
}

// As the application's focus mark decides (FocusMark.qml): a control by its visual focus, a plain
// item made a control whenever it has the focus.
bool marked(const QQuickItem* item) {
  if (!item) return false;
  const QVariant visual = item->property("visualFocus");
  return visual.isValid() ? visual.toBool() : item->hasActiveFocus();
}

}  // namespace

FocusReturn::FocusReturn(QQuickWindow& window) : QObject(&window), _window(window) {
  connect(&window, &QQuickWindow::activeFocusItemChanged, this, &FocusReturn::focusMoved);
}

void FocusReturn::focusMoved() {
  QQuickItem* now = _window.activeFocusItem();
  if (!now) return;
  if (inPopup(now)) {
    if (_control && _controlMarked && !_control->hasActiveFocus()) _opener = _control;
    return;
  }
  if (now == _opener) {
    _opener = nullptr;
    if (!marked(now)) {
      // After Qt has finished handing the focus back: the control keeps it, now as the keyboard's
      // (a control shows its mark by how its focus came).
      QTimer::singleShot(0, now, [item = QPointer<QQuickItem>(now)] {
        if (item && item->hasActiveFocus() && !marked(item))
          item->setProperty("focusReason", QVariant::fromValue(Qt::TabFocusReason));
      });
    }
  }
  if (!now->activeFocusOnTab()) return;
  // The focus went on to another control: the opener is no longer where the person is. Whether the
  // control shows its mark is read once its focus has settled (the control learns how the focus came
  // after the window has told of it).
  if (now != _control) _opener = nullptr;
  _control = now;
  _controlMarked = false;
  QTimer::singleShot(0, this, [this, item = QPointer<QQuickItem>(now)] {
    if (item && item == _control && item->hasActiveFocus()) _controlMarked = marked(item);
  });
}

}  // namespace kestrow
