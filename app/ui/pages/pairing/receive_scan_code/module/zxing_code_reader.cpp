/*
 * Implements the module's reader. When the camera is asked for and present, it feeds a capture
 * session whose video sink hands each frame to onFrame. onFrame decodes the frame on the global
 * thread pool and reports any found text back on the GUI thread. A shared busy flag allows one
 * frame to be decoded at a time, and the `_alive` object guards callbacks against a destroyed
 * reader.
 */
#include "pages/pairing/receive_scan_code/module/zxing_code_reader.h"

#include <QCamera>
#include <QCoreApplication>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QThreadPool>
#include <QVideoFrame>
#include <QVideoSink>

#include "pages/pairing/receive_scan_code/module/qr_image_decoder.h"

namespace kestrow {

ZxingCodeReader::ZxingCodeReader(bool useCamera) {
  // With no camera asked for or none present, session and camera stay null, so hasCamera is false
  // and startCamera refuses.
  if (!useCamera || QMediaDevices::videoInputs().isEmpty()) return;
  _session = std::make_unique<QMediaCaptureSession>();
  _camera = std::make_unique<QCamera>(QMediaDevices::defaultVideoInput());
  _session->setCamera(_camera.get());
}

ZxingCodeReader::~ZxingCodeReader() {
  stopCamera();
}

bool ZxingCodeReader::startCamera(QObject* videoSink, Found found) {
  auto* sink = qobject_cast<QVideoSink*>(videoSink);
  if (!_session || !sink) return false;
  // Starting again on another sink first drops the old sink's connection, so its frames stop
  // reaching this reader.
  if (_sink) QObject::disconnect(_sink, nullptr, &_alive, nullptr);
  _sink = sink;
  _found = std::move(found);
  _session->setVideoSink(_sink);
  // `_alive` is the connection's context, so the connection ends when the reader is destroyed.
  QObject::connect(_sink, &QVideoSink::videoFrameChanged, &_alive,
                   [this](const QVideoFrame& frame) { onFrame(frame); });
  _camera->start();
  return true;
}

void ZxingCodeReader::stopCamera() {
  if (_camera) _camera->stop();
}

void ZxingCodeReader::onFrame(const QVideoFrame& frame) {
  // exchange(true) both tests and claims the flag; a frame that arrives while another is decoding
  // sees true and is skipped.
  if (!_found || !frame.isValid() || _frameBusy->exchange(true)) return;
  QPointer<QObject> alive(&_alive);
  // The task holds the flag by shared_ptr, so it can clear it even after the reader is gone.
  QThreadPool::globalInstance()->start([this, alive, frame, busy = _frameBusy]() mutable {
    auto text = QrImageDecoder::decode(frame.toImage());
    busy->store(false);
    // Frames without a code are simply the camera looking elsewhere.
    if (!text) return;
    // Runs on qApp's thread; `alive` is checked there before `this` is used, since the reader may
    // have been destroyed in between.
    QMetaObject::invokeMethod(qApp, [this, alive = std::move(alive), text = std::move(*text)]() mutable {
      if (alive && _found) _found(std::move(text));
    });
  });
}

std::optional<std::string> ZxingCodeReader::decode(const QImage& image) const {
  return QrImageDecoder::decode(image);
}

std::optional<std::string> ZxingCodeReader::decodeFile(const QString& path) const {
  return QrImageDecoder::decodeFile(path);
}

}  // namespace kestrow

// The module's entry point, found by name when the module is loaded.
extern "C" __attribute__((visibility("default"))) kestrow::CodeReader* kestrow_create_code_reader(
    bool useCamera) {
  // No exception crosses the C entry point; a throwing constructor yields null, which the loader
  // reports as no reader.
  try {
    return new kestrow::ZxingCodeReader(useCamera);
  } catch (...) {
    return nullptr;
  }
}
