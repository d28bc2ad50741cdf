#pragma once

#include <QLocale>
#include <QObject>
#include <memory>

#include "bridge/state_mirror.h"
#include "core/features/history/history_tab_flow.h"
#include "pages/history/history/history_list_model.h"

namespace kestrow {

class CoreLoop;

// The history tab's view model: the rows as a list model, and the controls, each posted to the tab's
// flow on the core loop with the entry (or list) shown when it was pressed. The record picker shows
// the same rows and opens them the same way. Without a loop or flow (a view opened without a core)
// the list stays empty and the controls do nothing.
class HistoryTabViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* entries READ entries CONSTANT)
  Q_PROPERTY(bool empty READ empty NOTIFY emptyChanged)

 public:
  HistoryTabViewModel(CoreLoop* loop, std::shared_ptr<HistoryTabFlow> flow, QObject* parent = nullptr);
  ~HistoryTabViewModel() override;

  QObject* entries() { return &_model; }
  HistoryListModel& model() { return _model; }
  bool empty() const { return _model.count() == 0; }
  void setLocale(const QLocale& locale) { _model.setLocale(locale); }

  Q_INVOKABLE void openFile(int row);
  Q_INVOKABLE void showFileInfo(int row);
  Q_INVOKABLE void sendFile(int row);
  Q_INVOKABLE void delFile(int row);
  Q_INVOKABLE void delAllFile();
  Q_INVOKABLE void openFolder();

 signals:
  void emptyChanged();

 protected:
  // Runs the flow's coroutine on the core loop; the flow stays alive until it has ended.
  template <class Make>
  void spawn(Make make);
  const ReceiveHistoryEntry* entryAt(int row) const { return _model.entryAt(row); }

  CoreLoop* _loop;

 private:
  void apply();

  std::shared_ptr<HistoryTabFlow> _flow;
  HistoryListModel _model;
  std::unique_ptr<StateMirror<HistoryTabState>> _mirror;
  int _revision = 0;
};

}  // namespace kestrow
