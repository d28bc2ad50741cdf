#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

#include "bridge/state_mirror.h"
#include "core/features/transfer/progress_page_model.h"
#include "core/features/transfer/transfer_routes.h"
#include "core/runtime/event_bus_util.h"
#include "pages/transfer/progress_page/progress_rows_model.h"
#include "pages/transfer/transfer_pages.h"

namespace kestrow {

// The progress page of one session, on either side: totals, speed, time left, one row per file, the
// count-down of auto-finish and the ways out. It follows its own session by id and acts on no other;
// every operation goes to the core loop.
class ProgressPageViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(bool receiving READ receiving NOTIFY changed)
  Q_PROPERTY(bool appBarVisible READ appBarVisible CONSTANT)
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(QString labelKey READ labelKey NOTIFY changed)
  Q_PROPERTY(QString labelDetail READ labelDetail NOTIFY changed)
  Q_PROPERTY(bool transferRunning READ transferRunning NOTIFY changed)
  Q_PROPERTY(double totalProgress READ totalProgress NOTIFY changed)
  Q_PROPERTY(int finishedCount READ finishedCount NOTIFY changed)
  Q_PROPERTY(int countedTotal READ countedTotal NOTIFY changed)
  Q_PROPERTY(QString currentSize READ currentSize NOTIFY changed)
  Q_PROPERTY(QString totalSize READ totalSize NOTIFY changed)
  Q_PROPERTY(QString speed READ speed NOTIFY changed)
  Q_PROPERTY(QString destination READ destination NOTIFY changed)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
  // The key of the words for the session's error when it is a known transport error; empty when the
  // error shows as it is.
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool showSendAgain READ showSendAgain NOTIFY changed)
  Q_PROPERTY(bool showView READ showView NOTIFY changed)
  Q_PROPERTY(QString mainButtonKey READ mainButtonKey NOTIFY changed)
  Q_PROPERTY(int countdown READ countdown NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rows CONSTANT)

 public:
  struct Args {
    QString sessionId;
    bool appBarVisible = false;
    bool closeOnExit = true;
    bool autoFinish = false;  // the transfer belongs to the chat view
    static Args of(const TransferPageArgs& args);
    // From the page's arguments as the navigator holds them; ones that are not the route's record
    // give the empty page.
    static Args from(const QVariantMap& map);
  };

  ProgressPageViewModel(TransferPageDeps deps, Args args, QObject* parent = nullptr);
  ~ProgressPageViewModel() override;

  bool empty() const { return _view.empty; }
  bool receiving() const { return _view.side == TransferSide::receiving; }
  bool appBarVisible() const { return _args.appBarVisible; }
  QString status() const;
  QString labelKey() const { return QString::fromStdString(_view.labelKey); }
  QString labelDetail() const { return QString::fromStdString(_view.labelDetail); }
  bool transferRunning() const { return !_view.empty && _view.transferRunning; }
  double totalProgress() const { return _view.totalProgress; }
  int finishedCount() const { return _view.finishedCount; }
  int countedTotal() const { return _view.countedTotal; }
  QString currentSize() const { return QString::fromStdString(_view.currentSize); }
  QString totalSize() const { return QString::fromStdString(_view.totalSize); }
  QString speed() const { return QString::fromStdString(_view.speed.value_or("")); }
  QString destination() const { return QString::fromStdString(_view.destination); }
  QString errorMessage() const { return QString::fromStdString(_view.errorMessage.value_or("")); }
  QString errorKey() const;
  bool showSendAgain() const { return _view.showSendAgain; }
  bool showView() const { return _view.showView; }
  QString mainButtonKey() const { return QString::fromStdString(_view.mainButtonKey); }
  int countdown() const { return _view.countdown.value_or(-1); }
  QObject* rows() { return &_rows; }
  const ProgressPageView& view() const { return _view; }

  Q_INVOKABLE void firstFrame();
  // The main button: cancel while sending (after asking), else done.
  Q_INVOKABLE void exit();
  // Back navigation; always handled here.
  Q_INVOKABLE bool back();
  Q_INVOKABLE void viewHistory();
  Q_INVOKABLE void sendAgain();
  // The cancel sheet's answer; closing it without choosing counts as yes.
  Q_INVOKABLE void cancelAnswered(bool yes);
  // One tick of the auto-finish timer (the page's own 1 s timer calls it).
  Q_INVOKABLE void autoFinishTick();
  // What the error dialog shows for a file's error, in the language shown.
  Q_INVOKABLE QString errorDialogText(const QString& error) const {
    return kestrow::errorDialogText(_deps, error);
  }

 signals:
  void changed();
  // The page asks whether to cancel the running transfer; answer with cancelAnswered().
  void askCancel();

 private:
  enum class AfterConfirm { none, exit, back };

  void refresh();
  // Changes arrive per file and per snapshot; the page takes them in at most ten times a second.
  void scheduleRefresh();
  std::optional<ProgressSession> session() const;
  // The session as the mirrors hold it now, read in place.
  ProgressSource source() const;
  void endSession();
  void confirmThen(AfterConfirm next);
  void finishExit();
  void leave();
  void fire(AnyEvent event);
  void fireClose();

  TransferPageDeps _deps;
  Args _args;
  std::unique_ptr<StateMirror<std::optional<ServerState>>> _server;
  std::unique_ptr<StateMirror<SendSessions>> _sends;
  std::unique_ptr<StateMirror<ProgressState>> _progress;
  ProgressPageModel _model;
  ProgressPageView _view;
  ProgressRowsModel _rows;
  QTimer _refreshTimer;
  QTimer _autoFinishTimer;
  QTimer _keepAwakeTimer;
  AfterConfirm _pending = AfterConfirm::none;
  bool _left = false;
};

}  // namespace kestrow
