#pragma once

#include <QAbstractListModel>
#include <functional>
#include <memory>

#include "core/chat/chat_model.h"
#include "core/runtime/clock.h"
#include "core/util/text_source.h"

namespace kestrow {

// The conversation of the open chat: one row per message, newest first (the view grows upwards).
class MessageListModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    MessageIdRole = Qt::UserRole + 1,
    TextRole,
    IsFileRole,
    // Received from the peer: on the left in a white bubble.
    ReceivedRole,
    // Written here and not delivered: the failure button is shown.
    FailedRole,
    FileNameRole,
    // "image", "video" or "other".
    FileKindRole,
    FileUrlRole,
    TypeIconRole,
    // The time label above the message; empty when it gets none.
    TimeLabelRole,
  };

  MessageListModel(const Clock& clock, TextSource texts, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return rowCount(); }
  // The messages of `chat` (none: no chat open).
  void setChat(std::shared_ptr<const ChatModel> chat);
  void refreshTexts();
  const MsgInfo* messageAt(int row) const;

 signals:
  void countChanged();

 private:
  bool applyChange(const std::shared_ptr<const ChatModel>& chat);
  bool showsTime(std::size_t row) const;

  const Clock& _clock;
  TextSource _texts;
  std::shared_ptr<const ChatModel> _chat;
};

}  // namespace kestrow
