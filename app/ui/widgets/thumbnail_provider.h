#pragma once

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include "core/model/shared_bytes.h"

namespace kestrow {

// "image://thumbnail/<percent-encoded absolute path>": an image file decoded at the size the view
// asks for (its sourceSize), on a small pool of its own so that a long list never stalls the window;
// "image://thumbnail/memory/<number>" the same for a picture held in memory (MemoryPictures).
// A file that cannot be decoded is answered with an empty picture (status Ready, no size), not an
// error: the view shows the file type's icon for it, and the engine logs nothing. A picture whose
// pixels would take more than Qt's allocation limit (QImageReader::allocationLimit) is not decoded.
class ThumbnailProvider final : public QQuickAsyncImageProvider {
 public:
  static constexpr const char* kId = "thumbnail";
  // The width decoded when the view asks for no size.
  static constexpr int kDefaultWidth = 64;
  // No thumbnail is decoded larger than this on either side, whatever the view asks.
  static constexpr int kMaxSide = 1024;

  ThumbnailProvider();
  ~ThumbnailProvider() override;

  QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

  // The file's image scaled to cover `requested` (a missing side follows the image's proportions),
  // never larger than the file's own pixels; a null image and `error` when it cannot be decoded.
  static QImage decode(const QString& path, QSize requested, QString* error);
  static QImage decode(const SharedBytes& bytes, QSize requested, QString* error);
  // The absolute path a request names; empty when it names none.
  static QString pathFromId(const QString& id);
  // The address a view asks for the thumbnail of the file at `path`.
  static QString source(const QString& path);
  // The address of a picture held in memory; empty for no bytes.
  static QString source(const SharedBytes& bytes);

 private:
  QThreadPool _pool;
};

}  // namespace kestrow
