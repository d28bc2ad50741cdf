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
  if (!focused || !focused->inherits("QQuickAbstractButton")) return false;
  // The same press and release as Space, through the window: the button's own key handlers see it
  // as they see Space.
  QKeyEvent space(key->type(), Qt::Key_Space, modifiers, QStringLiteral(" "), key->isAutoRepeat(),
                  static_cast<quint16>(key->count()));
  QCoreApplication::sendEvent(&_window, &space);
  return true;
}

}  // namespace kestrow
