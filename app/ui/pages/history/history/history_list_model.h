#pragma once

#include <QAbstractListModel>
#include <QLocale>
#include <memory>
#include <vector>

#include "core/persistence/receive_history_entry.h"

namespace kestrow {

// The rows of the history screens, one per history entry in the store's order. A new list is applied
// as the smallest run of removed and inserted rows around what stayed, so an entry arriving at the
// top or one deleted in the middle never resets the view and its scroll position.
class HistoryListModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    EntryIdRole = Qt::UserRole + 1,
    FileNameRole,
    // The entry's local date and time, then its readable size.
    DetailRole,
    // The thumbnail of an image on disk; empty otherwise (the type icon is shown then).
    PictureRole,
    TypeIconRole,
    IsMessageRole,
  };
  using Entries = std::shared_ptr<const std::vector<ReceiveHistoryEntry>>;

  explicit HistoryListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return rowCount(); }
  void setEntries(Entries entries);
  // Every row again (the files behind them may have changed on disk).
  void refreshAll();
  void setLocale(const QLocale& locale);
  // None for a row that is not there (any more).
  const ReceiveHistoryEntry* entryAt(int row) const;
  const Entries& entries() const { return _entries; }

  // "<numeric date> <hour:minute>" in the locale's own forms, four-digit years.
  static QString timestampText(const DateTime& time, const QLocale& locale);

 signals:
  void countChanged();

 private:
  Entries _entries = std::make_shared<const std::vector<ReceiveHistoryEntry>>();
  QLocale _locale;
};

}  // namespace kestrow
