#pragma once

#include <QObject>

class QQuickWindow;

namespace kestrow {

// Enter (and the keypad's Enter) presses the focused button as Space does, whatever kind of button
// it is (a push button, a tool button, a tile, a switch, a menu row): the controls of Qt Quick take
// only Space, while the rail, the settings rows and the dialogs' fields take Enter too, and a person
// on the keyboard cannot tell one kind from the other. The keypad's Enter reaches every other item as
// Enter does: an item that acts on Enter acts on either. A button whose focus mark does not show (the
// mouse or the program left the focus on it) is not pressed: a person typing elsewhere would press it
// unseen.
class EnterPresses : public QObject {
  Q_OBJECT

 public:
  explicit EnterPresses(QQuickWindow& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QQuickWindow& _window;
};

}  // namespace kestrow
