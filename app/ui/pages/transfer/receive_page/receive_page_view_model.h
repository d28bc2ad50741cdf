#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

#include "bridge/state_mirror.h"
#include "core/features/transfer/transfer_screen_models.h"
#include "core/model/ordered_map.h"
#include "pages/transfer/transfer_pages.h"

namespace kestrow {

// The receive page of one offer: who offers what, and the answers. Each answer is posted to the core
// loop, which holds the offer and its files: accept (every offered file), take a text (Copy, Open,
// Close: nothing saved) or decline. The page is a dialog; its own answer only closes it. Peer-supplied
// text is shown as plain text only.
class ReceivePageViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(QString senderName READ senderName NOTIFY changed)
  Q_PROPERTY(QString senderModel READ senderModel NOTIFY changed)
  Q_PROPERTY(bool senderMobile READ senderMobile NOTIFY changed)
  Q_PROPERTY(int fileCount READ fileCount NOTIFY changed)
  Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QString link READ link NOTIFY changed)
  Q_PROPERTY(bool canceled READ canceled NOTIFY changed)
  Q_PROPERTY(bool canAccept READ canAccept NOTIFY changed)

 public:
  // `openUrl` opens a link in the browser (tests record it instead).
  ReceivePageViewModel(TransferPageDeps deps, QString sessionId,
                       std::function<void(const QUrl&)> openUrl = {}, QObject* parent = nullptr);
  ~ReceivePageViewModel() override;

  bool empty() const { return _view.empty; }
  QString status() const;
  QString senderName() const { return QString::fromStdString(_view.senderName); }
  QString senderModel() const { return QString::fromStdString(_view.sender.deviceModel.value_or("")); }
  bool senderMobile() const { return _view.sender.deviceType == DeviceType::mobile; }
  int fileCount() const { return _view.fileCount; }
  bool hasMessage() const { return _view.message.has_value(); }
  QString message() const { return QString::fromStdString(_view.message.value_or("")); }
  QString link() const { return QString::fromStdString(_view.link.value_or("")); }
  bool canceled() const { return _view.canceled; }
  bool canAccept() const { return !_selection.empty(); }
  const ReceivePageView& view() const { return _view; }

  // The answers; each ends the page with answered(), which carries nothing.
  Q_INVOKABLE void accept();
  Q_INVOKABLE void decline();
  // A text: taken with nothing to save (the sender hears 204), after Copy, Open or Close.
  Q_INVOKABLE void takeMessage();
  Q_INVOKABLE void copyMessage();
  Q_INVOKABLE void openLink();
  // After the sender withdrew: the session is closed.
  Q_INVOKABLE void closeCanceled();

 signals:
  void changed();
  void answered(const QVariant& answer);

 private:
  void refresh();
  // Posts the person's choice, once, and closes the page.
  void answer(std::function<void(TransferPageOps&)> choice);

  TransferPageDeps _deps;
  std::string _sessionId;
  std::function<void(const QUrl&)> _openUrl;
  std::unique_ptr<StateMirror<std::optional<ServerState>>> _server;
  std::unique_ptr<StateMirror<std::vector<FavoriteDevice>>> _favorites;
  std::unique_ptr<StateMirror<OrderedMap<std::string>>> _selectionMirror;
  OrderedMap<std::string> _selection;
  ReceivePageView _view;
  bool _answered = false;
};

}  // namespace kestrow
