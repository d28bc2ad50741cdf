#pragma once

#include <QStringList>
#include <memory>

#include "core/features/history/record_controller.h"
#include "pages/history/history/history_tab_view_model.h"

namespace kestrow {

// The record picker's view model: the history's rows (a thumbnail opens its entry as the history tab
// does), the entries chosen so far, and confirm. Choosing goes through the record controller on the
// core loop, which also explains with a toast why an entry cannot be chosen.
class SelectRecordPageViewModel : public HistoryTabViewModel {
  Q_OBJECT
  Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)

 public:
  SelectRecordPageViewModel(CoreLoop* loop, std::shared_ptr<HistoryTabFlow> flow,
                            std::shared_ptr<RecordController> records, QObject* parent = nullptr);
  ~SelectRecordPageViewModel() override;

  QStringList selectedIds() const { return _selectedIds; }
  int selectedCount() const { return static_cast<int>(_selectedIds.size()); }

  Q_INVOKABLE void toggleSelection(int row);
  Q_INVOKABLE void confirm();

 signals:
  void selectionChanged();

 private:
  std::shared_ptr<RecordController> _records;
  std::unique_ptr<StateMirror<std::vector<ReceiveHistoryEntry>>> _selection;
  QStringList _selectedIds;
};

}  // namespace kestrow
