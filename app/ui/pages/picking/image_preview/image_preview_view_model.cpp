#include "pages/picking/image_preview/image_preview_view_model.h"

#include <algorithm>

namespace kestrow {

ImagePreviewViewModel::ImagePreviewViewModel(const QVariantMap& args, QObject* parent)
    : QObject(parent), _images(args.value(QStringLiteral("images")).toList()) {
  _current = std::clamp(args.value(QStringLiteral("initialIndex")).toInt(), 0, std::max(0, count() - 1));
}

void ImagePreviewViewModel::setCurrentIndex(int index) {
  if (index < 0 || index >= count() || index == _current) return;
  _current = index;
  emit changed();
}

QString ImagePreviewViewModel::title() const {
  if (_images.isEmpty()) return {};
  return _images.at(_current).toMap().value(QStringLiteral("name")).toString();
}

QString ImagePreviewViewModel::counter() const {
  return QStringLiteral("%1/%2").arg(_images.isEmpty() ? 0 : _current + 1).arg(count());
}

}  // namespace kestrow
