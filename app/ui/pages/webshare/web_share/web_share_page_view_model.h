#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>

#include "bridge/state_mirror.h"
#include "core/features/webshare/web_share_page_vm.h"
#include "pages/webshare/web_share/web_share_request_model.h"

namespace kestrow {

class CoreLoop;
class Navigator;

// The web share page's view model: the phase, the addresses with their QR data, the browsers'
// requests and the auto-accept switch, mirrored from WebSharePageVm; every operation is posted to
// the core loop. The page is disposed (and the server restored) when this object goes. Each part of
// the page hears only of its own changes: a browser that asks changes one row of the list, and
// neither the addresses nor the rest of the page.
class WebSharePageViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(bool hasShare READ hasShare NOTIFY changed)
  Q_PROPERTY(bool autoAccept READ autoAccept NOTIFY changed)
  Q_PROPERTY(QString pin READ pin NOTIFY changed)
  Q_PROPERTY(QVariantList addresses READ addresses NOTIFY addressesChanged)
  Q_PROPERTY(QObject* requests READ requests CONSTANT)
  Q_PROPERTY(int pendingRequests READ pendingRequests NOTIFY changed)
  Q_PROPERTY(bool transferInProgress READ transferInProgress NOTIFY changed)

 public:
  // Without a core view model (a page opened outside the app) the page shows its first phase.
  WebSharePageViewModel(CoreLoop* loop, Navigator* navigator, std::shared_ptr<WebSharePageVm> vm,
                        QObject* parent = nullptr);
  ~WebSharePageViewModel() override;

  QString phase() const;
  QString errorText() const;
  bool hasShare() const { return _state->hasShare; }
  bool autoAccept() const { return _state->autoAccept; }
  QString pin() const { return QString::fromStdString(_state->pin.value_or("")); }
  QVariantList addresses() const;
  QObject* requests() { return &_requests; }
  int pendingRequests() const { return _state->pendingRequests; }
  bool transferInProgress() const { return _state->transferInProgress; }

  Q_INVOKABLE void firstFrame();
  Q_INVOKABLE void back();
  Q_INVOKABLE void toggleAutoAccept();
  Q_INVOKABLE void accept(const QString& sessionId);
  Q_INVOKABLE void decline(const QString& sessionId);
  // Puts the address on the clipboard and says so.
  Q_INVOKABLE void copy(const QString& url, const QString& toast);

 signals:
  void changed();
  void addressesChanged();

 private:
  void post(std::function<void(WebSharePageVm&)> call);
  void onApplicationState(Qt::ApplicationState state);
  void take(std::shared_ptr<const WebSharePageState> next);

  CoreLoop* _loop;
  Navigator* _navigator;
  std::shared_ptr<WebSharePageVm> _vm;
  std::unique_ptr<StateMirror<WebSharePageState>> _mirror;
  std::shared_ptr<const WebSharePageState> _state;
  WebShareRequestModel _requests;
};

}  // namespace kestrow
