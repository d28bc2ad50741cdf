/*
 * Bridges the scan page to the core. Camera frames and picture files are read by the shared
 * CodeReader. The first result, including a failed file read, goes once through deliver to the
 * ScanResultProcessor on the core loop. Camera callbacks and thread-pool decodings hold only a
 * QPointer to the view model, so they do nothing once it is gone. _handling latches on the first
 * delivery and stops the camera, so later results are dropped.
 */
#include "pages/pairing/receive_scan_code/scan_code_view_model.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "core/runtime/core_loop.h"
#include "core/runtime/log_util.h"

namespace kestrow {

ScanCodeViewModel::ScanCodeViewModel(CoreLoop* loop, std::shared_ptr<ScanResultProcessor> processor,
                                     CodeReaderModule::Loaded reader, QObject* parent)
    : QObject(parent),
      _loop(loop),
      _processor(std::move(processor)),
      _reader(std::move(reader.reader)),
      _unavailable(std::move(reader.error)) {}

ScanCodeViewModel::~ScanCodeViewModel() {
  // Stops the camera so frames stop arriving; the reader itself may still be held by a pending
  // file decoding.
  if (_reader) _reader->stopCamera();
}

void ScanCodeViewModel::setVideoSink(QObject* sink) {
  if (sink == _sink) return;
  _sink = sink;
  // The camera starts only once both a reader and a sink exist; the callback checks the QPointer,
  // since a frame may be read after the page is destroyed.
  if (_reader && _sink) {
    QPointer<ScanCodeViewModel> self(this);
    _reader->startCamera(_sink, [self](std::string text) {
      if (self) self->deliver(std::move(text));
    });
  }
  emit videoSinkChanged();
}

void ScanCodeViewModel::decodeFile(const QUrl& file) {
  // Ignored while a result is being handled, without a reader, or for URLs that are not local
  // files.
  if (_handling || !_reader || !file.isLocalFile()) return;
  QPointer<ScanCodeViewModel> self(this);
  QThreadPool::globalInstance()->start([self, reader = _reader, path = file.toLocalFile()]() mutable {
    auto text = reader->decodeFile(path);
    // Returns to the GUI thread through qApp; the reader copy is released there first, so even
    // when the page has gone the last reference is dropped on the GUI thread.
    QMetaObject::invokeMethod(qApp, [self, reader = std::move(reader), text]() mutable {
      reader.reset();
      if (!self) return;
      // Emitted before deliver so the view learns whether the picture held a code; a failed read
      // still delivers an empty optional.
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
  // Only the first delivery counts: once set, _handling is never cleared here, so later frames and
  // files are ignored.
  if (_handling) return;
  _handling = true;
  if (_reader) _reader->stopCamera();
  emit handlingChanged();
  std::fputs(("扫码结果：" + escapeLogText(text.value_or("")) + "\n").c_str(), stdout);
  // Without a core loop or processor the result is only written to standard output.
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
