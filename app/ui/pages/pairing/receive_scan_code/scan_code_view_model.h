#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <memory>
#include <optional>
#include <string>

#include "core/features/pairing/scan_result_processor.h"
#include "dialogs/send/share_app_link.h"
#include "pages/pairing/receive_scan_code/code_reader_module.h"

namespace kestrow {

class CoreLoop;

// The scan page: camera frames (when a camera exists) and picture files (chosen or dropped) are
// decoded off the GUI thread by the code reader; the first code read goes to the core's
// ScanResultProcessor, which pairs and closes the page.
class ScanCodeViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hasCamera READ hasCamera CONSTANT)
  Q_PROPERTY(bool handling READ handling NOTIFY handlingChanged)
  Q_PROPERTY(QObject* videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)
  // Why codes cannot be read in this run (the reading module could not be loaded); empty when they can.
  Q_PROPERTY(QString unavailable READ unavailable CONSTANT)

 public:
  ScanCodeViewModel(CoreLoop* loop, std::shared_ptr<ScanResultProcessor> processor,
                    CodeReaderModule::Loaded reader, QObject* parent = nullptr);
  ~ScanCodeViewModel() override;

  bool hasCamera() const { return _reader && _reader->hasCamera(); }
  bool handling() const { return _handling; }
  QObject* videoSink() const { return _sink; }
  // The view's video output: camera frames are shown there and read from it.
  void setVideoSink(QObject* sink);
  const QString& unavailable() const { return _unavailable; }

  // A picture file chosen in the file dialog or dropped on the page.
  Q_INVOKABLE void decodeFile(const QUrl& file);
  // The first local file among dropped URLs.
  Q_INVOKABLE void decodeDropped(const QVariantList& urls);
  // The "share it with them" link of the steps.
  Q_INVOKABLE void shareApp() const { _shareLink(); }
  void setShareLink(ShareAppLink link) { _shareLink = std::move(link); }

 signals:
  void handlingChanged();
  void videoSinkChanged();
  // A picture held no code the decoder could read (the processor then says so).
  void decoded(bool found);

 private:
  void deliver(std::optional<std::string> text);

  CoreLoop* _loop;
  std::shared_ptr<ScanResultProcessor> _processor;
  // Shared with the decodings of picture files, which may end after the page; the last of them lets it
  // go on the GUI thread, where its camera lives.
  std::shared_ptr<CodeReader> _reader;
  QString _unavailable;
  QPointer<QObject> _sink;
  bool _handling = false;
  ShareAppLink _shareLink;
};

}  // namespace kestrow
