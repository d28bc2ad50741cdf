#include "widgets/focus_scroller.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

namespace kestrow {
namespace {

// Room kept around the control: its focus ring is drawn a few pixels outside it.
constexpr qreal kRoom = 8;

// The properties of a flickable along one direction.
struct Axis {
  const char* position;
  const char* origin;
  const char* extent;
  const char* before;
  const char* after;
};
constexpr Axis kDown{"contentY", "originY", "contentHeight", "topMargin", "bottomMargin"};
constexpr Axis kAcross{"contentX", "originX", "contentWidth", "leftMargin", "rightMargin"};

// The shift of the view that brings [start, end] into [0, size], the start first when the view
// cannot hold both.
qreal shiftToShow(qreal start, qreal end, qreal size) {
  if (start < 0) return start;
  if (end > size) return std::min(end - size, start);
  return 0;
}

// Moves the flickable's view by `shift` along the axis, no further than its content goes.
void scrollBy(QQuickItem& flickable, const Axis& axis, qreal shift, qreal size) {
  if (shift == 0) return;
  const qreal origin = flickable.property(axis.origin).toReal();
  const qreal first = origin - flickable.property(axis.before).toReal();
  const qreal last =
      origin + flickable.property(axis.extent).toReal() + flickable.property(axis.after).toReal() - size;
  if (last <= first) return;
  const qreal now = flickable.property(axis.position).toReal();
  flickable.setProperty(axis.position, std::clamp(now + shift, first, last));
}

}  // namespace

FocusScroller::FocusScroller(QQuickWindow& window) : QObject(&window) {
  connect(&window, &QQuickWindow::activeFocusItemChanged, this,
          [&window] { reveal(window.activeFocusItem()); });
}

void FocusScroller::reveal(QQuickItem* item) {
  if (!item) return;
  for (auto* above = item->parentItem(); above; above = above->parentItem()) {
    if (!above->inherits("QQuickFlickable")) continue;
    const auto rect = item->mapRectToItem(above, QRectF(0, 0, item->width(), item->height()))
                          .adjusted(-kRoom, -kRoom, kRoom, kRoom);
    scrollBy(*above, kDown, shiftToShow(rect.top(), rect.bottom(), above->height()), above->height());
    scrollBy(*above, kAcross, shiftToShow(rect.left(), rect.right(), above->width()), above->width());
  }
}

}  // namespace kestrow
