#pragma once

#include <QAbstractListModel>
#include <functional>
#include <memory>
#include <vector>

#include "core/features/chat/chat_list_state.h"

namespace kestrow {

// The device list of the message tab: one row per chat in chat order. A new list is told to the view
// as the rows that came, went, moved and changed (a text moves its chat to the top: one row moved and
// changed), never as a reset, so the view keeps the rows it has built and builds only the new ones.
class ChatListModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    UuidRole = Qt::UserRole + 1,
    // The peer's name, cleaned; followed by its address when another chat shows the same name.
    AliasRole,
    OnlineRole,
    PreviewRole,
    IconRole,
    // The device model written under an Android icon; empty otherwise.
    ModelLabelRole,
    BadgeTextRole,
    BadgeWidthRole,
    SelectedRole,
  };
  using TextLookup = std::function<QString(const char* key)>;

  explicit ChatListModel(TextLookup texts, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return rowCount(); }
  void setChats(std::shared_ptr<const ChatListState> chats, const std::string& selected);
  void refreshTexts();
  const ChatModel* chatAt(int row) const;

  // The names shown for these chats: the peer's name cleaned (peer_text), and its address after it
  // when another chat shows the same name, so that a stranger cannot pass for a known device.
  static std::vector<QString> shownNames(const ChatListState& chats);

  // The preview line of a chat: its newest message, "[Picture]"-style labels for files.
  static QString preview(const ChatModel& chat, const TextLookup& texts);

 signals:
  void countChanged();

 private:
  struct Row {
    std::shared_ptr<const ChatModel> chat;
    QString name;  // as shownNames gives it
  };

  void removeRowsNotIn(const std::vector<std::shared_ptr<const ChatModel>>& chats);
  void arrangeRowsAs(const std::vector<std::shared_ptr<const ChatModel>>& chats,
                     const std::vector<QString>& names);
  void shiftRow(int from, int to);
  int rowOf(const std::string& uuid, int from) const;

  std::vector<Row> _rows;
  std::string _selected;
  TextLookup _texts;
};

}  // namespace kestrow
