/*
 * Keeps the pager's images as QVariantMaps and the current index, which only setCurrentIndex
 * changes, announcing each change through changed.
 */
#include "pages/picking/image_preview/image_preview_view_model.h"

#include <algorithm>

namespace kestrow {

ImagePreviewViewModel::ImagePreviewViewModel(const ImagePreviewArgs& args, QObject* parent)
    : QObject(parent) {
  for (const auto& image : args.images) {
    _images << QVariantMap{{QStringLiteral("path"), QString::fromStdString(image.path)},
                           {QStringLiteral("name"), QString::fromStdString(image.name)}};
  }
  // max(0, count - 1) keeps the clamp range valid for an empty list, giving 0; with 3 images an
  // initialIndex of 5 becomes 2.
  _current = std::clamp(args.initialIndex, 0, std::max(0, count() - 1));
}

void ImagePreviewViewModel::setCurrentIndex(int index) {
  // Out-of-range and unchanged indexes emit nothing, so previous on the first image and next on
  // the last are no-ops.
  if (index < 0 || index >= count() || index == _current) return;
  _current = index;
  emit changed();
}

QString ImagePreviewViewModel::title() const {
  if (_images.isEmpty()) return {};
  return _images.at(_current).toMap().value(QStringLiteral("name")).toString();
}

QString ImagePreviewViewModel::counter() const {
  // An empty list shows 0/0; the third of five images shows 3/5.
  return QStringLiteral("%1/%2").arg(_images.isEmpty() ? 0 : _current + 1).arg(count());
}

}  // namespace kestrow
