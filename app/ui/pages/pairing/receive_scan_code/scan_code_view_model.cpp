#include "pages/pairing/receive_scan_code/scan_code_view_model.h"

#include <QCamera>
#include <QCoreApplication>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QThreadPool>
#include <QVideoFrame>
#include <QVideoSink>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "core/runtime/core_loop.h"
#include "core/runtime/log_util.h"
#include "pages/pairing/receive_scan_code/qr_image_decoder.h"

namespace kestrow {

ScanCodeViewModel::ScanCodeViewModel(CoreLoop* loop, std::shared_ptr<ScanResultProcessor> processor,
                                     bool useCamera, QObject* parent)
    : QObject(parent), _loop(loop), _processor(std::move(processor)) {
  if (!useCamera || QMediaDevices::videoInputs().isEmpty()) return;
  _session = std::make_unique<QMediaCaptureSession>();
  _camera = std::make_unique<QCamera>(QMediaDevices::defaultVideoInput());
  _session->setCamera(_camera.get());
}

ScanCodeViewModel::~ScanCodeViewModel() {
  if (_camera) _camera->stop();
}

QObject* ScanCodeViewModel::videoSink() const {
  return _sink.data();
}

void ScanCodeViewModel::setVideoSink(QObject* sink) {
  auto* videoSink = qobject_cast<QVideoSink*>(sink);
  if (videoSink == _sink) return;
  if (_sink) disconnect(_sink, nullptr, this, nullptr);
  _sink = videoSink;
  if (_session && _sink) {
    _session->setVideoSink(_sink);
    connect(_sink, &QVideoSink::videoFrameChanged, this, &ScanCodeViewModel::onFrame);
    _camera->start();
  }
  emit videoSinkChanged();
}

void ScanCodeViewModel::onFrame(const QVideoFrame& frame) {
  if (_handling || !frame.isValid() || _frameBusy->exchange(true)) return;
  QPointer<ScanCodeViewModel> self(this);
  QThreadPool::globalInstance()->start([self, frame, busy = _frameBusy] {
    const auto text = QrImageDecoder::decode(frame.toImage());
    busy->store(false);
    // Frames without a code are simply the camera looking elsewhere.
    if (!text) return;
    QMetaObject::invokeMethod(qApp, [self, text] {
      if (self) self->deliver(text);
    });
  });
}

void ScanCodeViewModel::decodeFile(const QUrl& file) {
  if (_handling || !file.isLocalFile()) return;
  QPointer<ScanCodeViewModel> self(this);
  QThreadPool::globalInstance()->start([self, path = file.toLocalFile()] {
    auto text = QrImageDecoder::decodeFile(path);
    QMetaObject::invokeMethod(qApp, [self, text] {
      if (!self) return;
      emit self->decoded(text.has_value());
      self->deliver(text);
    });
  });
}

void ScanCodeViewModel::decodeDropped(const QVariantList& urls) {
  for (const auto& value : urls) {
    const QUrl url = value.toUrl();
    if (url.isLocalFile()) {
      decodeFile(url);
      return;
    }
  }
}

void ScanCodeViewModel::deliver(std::optional<std::string> text) {
  if (_handling) return;
  _handling = true;
  if (_camera) _camera->stop();
  emit handlingChanged();
  std::fputs(("扫码结果：" + escapeLogText(text.value_or("")) + "\n").c_str(), stdout);
  if (!_loop || !_processor) return;
  _loop->post([loop = _loop, processor = _processor, text = std::move(text)]() mutable {
    // The function object (and with it the processor) lives until the handling has ended, even when
    // the page goes first.
    boost::asio::co_spawn(
        loop->context(),
        [processor, text = std::move(text)]() mutable -> boost::asio::awaitable<void> {
          auto handling = processor->handleDetection(std::move(text));
          co_await std::move(handling);
        },
        boost::asio::detached);
  });
}

}  // namespace kestrow
