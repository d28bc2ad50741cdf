#pragma once

#include <QObject>
#include <QPointer>

class QQuickItem;
class QQuickWindow;

namespace kestrow {

// A control that showed its focus mark when a dialog or menu took the keyboard's focus shows it
// again when that pop-up closes and the focus comes back to it. Qt gives the focus back as the
// program's, which draws no mark; a person who opened the dialog from the keyboard would then not
// see where they are, and Enter (which presses only a marked control) would do nothing.
class FocusReturn : public QObject {
  Q_OBJECT

 public:
  explicit FocusReturn(QQuickWindow& window);

 private:
  void focusMoved();

  QQuickWindow& _window;
  // The last control outside a pop-up that had the focus, and whether it showed its mark.
  QPointer<QQuickItem> _control;
  bool _controlMarked = false;
  // The marked control a pop-up took the focus from, until the focus comes back or goes elsewhere.
  QPointer<QQuickItem> _opener;
};

}  // namespace kestrow
