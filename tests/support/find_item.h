#pragma once

#include <QQuickItem>
#include <QString>

namespace kestrow::testing {

// The first item under `item` (itself included) with this object name, through the visual tree:
// Repeater delegates and popup contents are not QObject children. Null when none, or `item` is null.
inline QQuickItem* findItem(QQuickItem* item, const QString& name) {
  if (!item) return nullptr;
  if (item->objectName() == name) return item;
  for (auto* child : item->childItems()) {
    if (auto* found = findItem(child, name)) return found;
  }
  return nullptr;
}

}  // namespace kestrow::testing
