#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "core/features/history/history_routes.h"

namespace kestrow {

// The image pager's view model: the images ({path, name} each), the one shown, and which of the
// previous and next buttons stand.
class ImagePreviewViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList images READ images CONSTANT)
  Q_PROPERTY(int count READ count CONSTANT)
  Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString counter READ counter NOTIFY changed)
  Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY changed)
  Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)

 public:
  // The page's arguments; the index is kept within the list.
  explicit ImagePreviewViewModel(const ImagePreviewArgs& args, QObject* parent = nullptr);

  QVariantList images() const { return _images; }
  int count() const { return static_cast<int>(_images.size()); }
  int currentIndex() const { return _current; }
  void setCurrentIndex(int index);
  QString title() const;
  QString counter() const;
  bool hasPrevious() const { return _current > 0; }
  bool hasNext() const { return _current < count() - 1; }

  Q_INVOKABLE void previous() { setCurrentIndex(_current - 1); }
  Q_INVOKABLE void next() { setCurrentIndex(_current + 1); }

 signals:
  void changed();

 private:
  QVariantList _images;
  int _current = 0;
};

}  // namespace kestrow
