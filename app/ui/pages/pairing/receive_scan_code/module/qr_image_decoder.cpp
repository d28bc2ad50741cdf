#include "pages/pairing/receive_scan_code/module/qr_image_decoder.h"

#include <QImageReader>

// zxing-cpp 1.4: the decoded text as UTF-8 (the form its next release keeps).
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace kestrow {

std::optional<std::string> QrImageDecoder::decode(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  const auto result = ZXing::ReadBarcode(view, hints);
  if (!result.isValid()) return std::nullopt;
  return result.text();
}

std::optional<std::string> QrImageDecoder::decodeFile(const QString& path) {
  QImageReader reader(path);
  // A picture of a code needs no more than this; a larger one is scaled down before decoding.
  constexpr int maxSide = 4096;
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > maxSide || size.height() > maxSide)) {
    reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
  }
  return decode(reader.read());
}

}  // namespace kestrow
