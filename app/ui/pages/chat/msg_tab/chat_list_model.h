#pragma once

#include <QAbstractListModel>
#include <functional>
#include <memory>
#include <vector>

#include "core/features/chat/chat_list_state.h"

namespace kestrow {

// The device list of the message tab: one row per chat in chat order. A new list resets the rows
// only when chats came, went or moved; otherwise the changed rows are updated in place.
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
  std::shared_ptr<const ChatListState> _chats = std::make_shared<const ChatListState>();
  std::string _selected;
  std::vector<QString> _names;  // shownNames of `_chats`
  TextLookup _texts;
};

}  // namespace kestrow
