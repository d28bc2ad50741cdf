#include "widgets/enter_presses.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace kestrow {

EnterPresses::EnterPresses(QQuickWindow& window) : QObject(&window), _window(window) {
  window.installEventFilter(this);
}

bool EnterPresses::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &_window || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
    return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  // Enter with a modifier is a shortcut of its own; the keypad's is no modifier here.
  const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
  if (modifiers != Qt::NoModifier) return false;
  auto* focused = _window.activeFocusItem();
  if (!focused) return false;
  // Sent through the window as the other key: the item's own key handlers see it as they see that key.
  const auto resend = [&](Qt::Key as, const QString& text) {
    QKeyEvent other(key->type(), as, modifiers, text, key->isAutoRepeat(),
                    static_cast<quint16>(key->count()));
    QCoreApplication::sendEvent(&_window, &other);
    return true;
  };
  if (focused->inherits("QQuickAbstractButton")) {
    // A button shows its focus mark only when the keyboard gave it the focus (FocusMark.qml). One the
    // mouse or the program left the focus on shows none, and a person typing elsewhere would press
    // it unseen: Enter presses only a button that shows its mark, and goes nowhere else.
    if (!focused->property("visualFocus").toBool()) return true;
    return resend(Qt::Key_Space, QStringLiteral(" "));
  }
  // A text field takes either Enter as it is.
  if (key->key() == Qt::Key_Enter && !focused->inherits("QQuickTextInput") &&
      !focused->inherits("QQuickTextEdit"))
    return resend(Qt::Key_Return, QStringLiteral("\r"));
  return false;
}

}  // namespace kestrow
