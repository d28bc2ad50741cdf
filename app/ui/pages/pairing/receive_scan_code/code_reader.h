#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QObject;

namespace kestrow {

// What the scan page asks of the code reading module: the camera and the QR decoding. The module brings
// Qt Multimedia and zxing-cpp, and with them some fifteen libraries (sound formats, the sound server's
// client) that a run which never scans would otherwise map at every start; so it is a library of its
// own, loaded the first time the page opens (see CodeReaderModule). Both sides are built together, with
// the same compiler and Qt, which is what lets this plain C++ interface cross between them.
class CodeReader {
 public:
  // A code read from the camera, on the GUI thread.
  using Found = std::function<void(std::string text)>;

  virtual ~CodeReader() = default;

  // Whether a camera was asked for and exists.
  virtual bool hasCamera() const = 0;
  // Shows the camera on the view's video sink (a QVideoSink) and decodes its frames off the GUI thread,
  // one at a time; frames arriving meanwhile are skipped. False when there is no camera or `videoSink`
  // is not a video sink.
  virtual bool startCamera(QObject* videoSink, Found found) = 0;
  virtual void stopCamera() = 0;

  // The text of the first QR code of a picture; none when it holds no readable code. Thread-safe.
  virtual std::optional<std::string> decode(const QImage& image) const = 0;
  // The same for a picture file; none also when the file is not a picture. Thread-safe.
  virtual std::optional<std::string> decodeFile(const QString& path) const = 0;
};

// The module's one exported function: a new reader, with the camera when `useCamera` (and one exists).
// The caller owns it; the module stays loaded for the rest of the run.
using CreateCodeReader = CodeReader* (*)(bool useCamera);
inline constexpr char createCodeReaderSymbol[] = "kestrow_create_code_reader";

}  // namespace kestrow
