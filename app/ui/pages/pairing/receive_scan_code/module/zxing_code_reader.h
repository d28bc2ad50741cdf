#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>

#include "pages/pairing/receive_scan_code/code_reader.h"

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace kestrow {

// The code reader of the module: camera frames from Qt Multimedia, codes read by zxing-cpp.
class ZxingCodeReader final : public CodeReader {
 public:
  explicit ZxingCodeReader(bool useCamera);
  ~ZxingCodeReader() override;

  bool hasCamera() const override { return _camera != nullptr; }
  bool startCamera(QObject* videoSink, Found found) override;
  void stopCamera() override;
  std::optional<std::string> decode(const QImage& image) const override;
  std::optional<std::string> decodeFile(const QString& path) const override;

 private:
  void onFrame(const QVideoFrame& frame);

  std::unique_ptr<QMediaCaptureSession> _session;
  std::unique_ptr<QCamera> _camera;
  QPointer<QVideoSink> _sink;
  Found _found;
  // Lives as long as the reader: a frame decoded after the reader went reports nothing.
  QObject _alive;
  // One camera frame is decoded at a time; frames arriving meanwhile are skipped.
  std::shared_ptr<std::atomic<bool>> _frameBusy = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace kestrow
