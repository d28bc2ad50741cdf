#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "core/features/pairing/scan_result_processor.h"

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace kestrow {

class CoreLoop;

// The scan page: camera frames (when a camera exists) and picture files (chosen or dropped) are
// decoded off the GUI thread; the first code read goes to the core's ScanResultProcessor, which
// pairs and closes the page.
class ScanCodeViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hasCamera READ hasCamera CONSTANT)
  Q_PROPERTY(bool handling READ handling NOTIFY handlingChanged)
  Q_PROPERTY(QObject* videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)

 public:
  ScanCodeViewModel(CoreLoop* loop, std::shared_ptr<ScanResultProcessor> processor, bool useCamera = true,
                    QObject* parent = nullptr);
  ~ScanCodeViewModel() override;

  bool hasCamera() const { return _camera != nullptr; }
  bool handling() const { return _handling; }
  QObject* videoSink() const;
  // The view's video output: camera frames are shown there and read from it.
  void setVideoSink(QObject* sink);

  // A picture file chosen in the file dialog or dropped on the page.
  Q_INVOKABLE void decodeFile(const QUrl& file);
  // The first local file among dropped URLs.
  Q_INVOKABLE void decodeDropped(const QVariantList& urls);

 signals:
  void handlingChanged();
  void videoSinkChanged();
  // A picture held no code the decoder could read (the processor then says so).
  void decoded(bool found);

 private:
  void onFrame(const QVideoFrame& frame);
  void deliver(std::optional<std::string> text);

  CoreLoop* _loop;
  std::shared_ptr<ScanResultProcessor> _processor;
  std::unique_ptr<QMediaCaptureSession> _session;
  std::unique_ptr<QCamera> _camera;
  QPointer<QVideoSink> _sink;
  bool _handling = false;
  // One camera frame is decoded at a time; frames arriving meanwhile are skipped.
  std::shared_ptr<std::atomic<bool>> _frameBusy = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace kestrow
