#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <string>

namespace kestrow {

// Reads the first QR code of a picture with zxing-cpp. Pure and thread-safe: the scan page runs it on
// worker threads, never on the GUI thread.
class QrImageDecoder {
 public:
  // The code's text; none when the picture holds no readable QR code.
  static std::optional<std::string> decode(const QImage& image);
  // The same for a picture file; none also when the file is not a picture.
  static std::optional<std::string> decodeFile(const QString& path);
};

}  // namespace kestrow
