#pragma once

#include <Qt>

#include "group_defaults.h"

class QMimeData;

namespace kestrow {

// What a drop on the host's drop target queues: the bookmarks of the dropped local files into
// "pendingFiles", and the address of every dropped URL (files too) or else the dropped text into
// "pendingStrings", one write per key.
class ContentDropHandler {
 public:
  explicit ContentDropHandler(GroupDefaults& defaults) : _defaults(defaults) {}

  // Whatever is dragged over the target is offered as a copy.
  static Qt::DropAction dragEntered() { return Qt::CopyAction; }
  // Answers whether anything could be read from the drop.
  bool perform(const QMimeData& mime);

 private:
  GroupDefaults& _defaults;
};

}  // namespace kestrow
