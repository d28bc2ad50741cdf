#include "widgets/thumbnail_provider.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QQuickTextureFactory>
#include <QRunnable>
#include <QUrl>
#include <algorithm>
#include <atomic>

#include "widgets/memory_pictures.h"

namespace kestrow {
namespace {

constexpr QLatin1String kMemoryPrefix("memory/");

// One request: decoded on the provider's pool, handed to the view when done.
class ThumbnailResponse final : public QQuickImageResponse, public QRunnable {
 public:
  ThumbnailResponse(QString path, std::optional<SharedBytes> bytes, QSize requested)
      : _path(std::move(path)), _bytes(std::move(bytes)), _requested(requested) {
    // The view deletes the response; the pool must not.
    setAutoDelete(false);
  }

  void run() override {
    // A file that does not decode (a video, bytes under an image's name, one gone since) has no
    // picture: that is an answer, not a failure. An empty picture lets the view show the type's icon
    // without the engine writing a warning for every such file.
    if (!_canceled.load()) {
      if (_bytes) {
        _image = ThumbnailProvider::decode(*_bytes, _requested, nullptr);
      } else if (!_path.isEmpty()) {
        _image = ThumbnailProvider::decode(_path, _requested, nullptr);
      }
    }
    // The picture is read: the bytes may go with their last owner.
    _bytes.reset();
    emit finished();
  }

  QQuickTextureFactory* textureFactory() const override {
    return QQuickTextureFactory::textureFactoryForImage(_image);
  }
  void cancel() override { _canceled = true; }

 private:
  QString _path;
  std::optional<SharedBytes> _bytes;
  QSize _requested;
  QImage _image;
  std::atomic<bool> _canceled{false};
};

// The size that covers `target` with the proportions of `full`.
QSize covering(QSize full, QSize target) {
  if (target.width() <= 0)
    target.setWidth(qMax(1, int(qint64(full.width()) * target.height() / full.height())));
  if (target.height() <= 0)
    target.setHeight(qMax(1, int(qint64(full.height()) * target.width() / full.width())));
  return full.scaled(target, Qt::KeepAspectRatioByExpanding);
}

// The picture `reader` reads, scaled to cover `requested` (capped), never above its own size.
QImage read(QImageReader& reader, QSize requested, QString* error) {
  reader.setAutoTransform(true);
  QSize target(std::min(requested.width(), ThumbnailProvider::kMaxSide),
               std::min(requested.height(), ThumbnailProvider::kMaxSide));
  if (target.width() <= 0 && target.height() <= 0) target = QSize(ThumbnailProvider::kDefaultWidth, 0);

  const QSize full = reader.size();
  if (full.isValid() && !full.isEmpty()) {
    const QSize scaled = covering(full, target);
    if (scaled.width() < full.width()) reader.setScaledSize(scaled);
  }
  QImage image = reader.read();
  if (image.isNull()) {
    if (error) *error = reader.errorString();
    return {};
  }
  // A format that tells its size only by decoding is scaled down afterwards.
  if (!full.isValid() || full.isEmpty()) {
    const QSize scaled = covering(image.size(), target);
    if (scaled.width() < image.width())
      image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}

}  // namespace

ThumbnailProvider::ThumbnailProvider() {
  // Decoding is disk and CPU bound; two threads keep a scrolled list fed without taking the machine.
  _pool.setMaxThreadCount(2);
}

ThumbnailProvider::~ThumbnailProvider() {
  _pool.waitForDone();
}

QQuickImageResponse* ThumbnailProvider::requestImageResponse(const QString& id, const QSize& requestedSize) {
  auto* response =
      id.startsWith(kMemoryPrefix)
          ? new ThumbnailResponse({}, MemoryPictures::find(id.mid(kMemoryPrefix.size())), requestedSize)
          : new ThumbnailResponse(pathFromId(id), std::nullopt, requestedSize);
  _pool.start(response);
  return response;
}

QString ThumbnailProvider::source(const QString& path) {
  return QStringLiteral("image://") + kId + '/' + QString::fromUtf8(QUrl::toPercentEncoding(path));
}

QString ThumbnailProvider::source(const SharedBytes& bytes) {
  const QString name = MemoryPictures::name(bytes);
  return name.isEmpty() ? QString() : QStringLiteral("image://") + kId + '/' + name;
}

QString ThumbnailProvider::pathFromId(const QString& id) {
  // The view encodes the path; the engine may already have decoded part of it, which decoding again
  // leaves as it is ("%25" stays encoded until here).
  const QString path = QUrl::fromPercentEncoding(id.toUtf8());
  return QDir::isAbsolutePath(path) ? path : QString();
}

QImage ThumbnailProvider::decode(const QString& path, QSize requested, QString* error) {
  QImageReader reader(path);
  return read(reader, requested, error);
}

QImage ThumbnailProvider::decode(const SharedBytes& bytes, QSize requested, QString* error) {
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer device(&data);
  QImageReader reader(&device);
  return read(reader, requested, error);
}

}  // namespace kestrow
