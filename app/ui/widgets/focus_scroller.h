#pragma once

#include <QObject>

class QQuickItem;
class QQuickWindow;

namespace kestrow {

// Keeps the control that has the keyboard's focus in view: whenever the focus moves in the window,
// every list or scrolled page the control lies in scrolls just far enough to show it whole (or its
// start, when it is taller than the view). A person tabbing down a long page sees where the focus is.
class FocusScroller : public QObject {
  Q_OBJECT

 public:
  explicit FocusScroller(QQuickWindow& window);

  // Scrolls each flickable that `item` lies in, the nearest first, to show it; nothing for null.
  static void reveal(QQuickItem* item);
};

}  // namespace kestrow
