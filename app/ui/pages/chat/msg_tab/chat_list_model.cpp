#include "pages/chat/msg_tab/chat_list_model.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/features/home/home_tab.h"
#include "core/model/peer_text.h"
#include "core/shell/common_utils.h"

namespace kestrow {

ChatListModel::ChatListModel(TextLookup texts, QObject* parent)
    : QAbstractListModel(parent), _texts(std::move(texts)) {}

int ChatListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

const ChatModel* ChatListModel::chatAt(int row) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  return _rows[static_cast<std::size_t>(row)].chat.get();
}

std::vector<QString> ChatListModel::shownNames(const ChatListState& chats) {
  std::vector<std::string> names;
  names.reserve(chats.chats.size());
  std::unordered_map<std::string, int> count;
  for (const auto& chat : chats.chats) {
    names.push_back(peer_text::name(chat->alias));
    ++count[names.back()];
  }
  std::vector<QString> shown;
  shown.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string name = names[i];
    if (count[name] > 1 && !chats.chats[i]->ip.empty()) name += " (" + chats.chats[i]->ip + ")";
    shown.push_back(QString::fromStdString(name));
  }
  return shown;
}

QString ChatListModel::preview(const ChatModel& chat, const TextLookup& texts) {
  if (chat.msgLists.empty()) return texts("supplement.msg_no_data");
  const MsgInfo& newest = chat.msgLists.front();
  if (!newest.isFile()) return QString::fromStdString(newest.msg);
  const char* label = "sendTab.picker.file";
  switch (CommonUtils::getFileType(newest.msg)) {
    case FileType::image:
      label = "assetPicker.sTypeImageLabel";
      break;
    case FileType::video:
      label = "assetPicker.sTypeVideoLabel";
      break;
    default:
      break;
  }
  return QStringLiteral("[") + texts(label) + QStringLiteral("]");
}

namespace {

QString iconOf(const ChatModel& chat) {
  const std::string model = chat.deviceModel.value_or("");
  switch (chat.deviceType) {
    case 1:
      return model.find("iPhone") != std::string::npos ? "assets/img/device_ios.png"
                                                       : "assets/img/device_android.png";
    case 2:
      return model.find("macOS") != std::string::npos ? "assets/img/device_mac.png"
                                                      : "assets/img/device_windows.png";
    default:
      return {};
  }
}

}  // namespace

QVariant ChatListModel::data(const QModelIndex& index, int role) const {
  const ChatModel* chat = chatAt(index.row());
  if (!chat) return {};
  switch (role) {
    case UuidRole:
      return QString::fromStdString(chat->uuid);
    case AliasRole:
      return _rows[static_cast<std::size_t>(index.row())].name;
    case OnlineRole:
      return chat->isOnline == 1;
    case PreviewRole:
      return preview(*chat, _texts);
    case IconRole:
      return iconOf(*chat);
    case ModelLabelRole:
      return iconOf(*chat).endsWith("device_android.png")
                 ? QString::fromStdString(chat->deviceModel.value_or(""))
                 : QString();
    case BadgeTextRole: {
      const auto badge = unreadBadge(chat->unreadCount());
      return badge ? QString::fromStdString(badge->text) : QString();
    }
    case BadgeWidthRole: {
      const auto badge = unreadBadge(chat->unreadCount());
      return badge ? badge->width : 0;
    }
    case SelectedRole:
      return chat->uuid == _selected;
    default:
      return {};
  }
}

QHash<int, QByteArray> ChatListModel::roleNames() const {
  return {{UuidRole, "uuid"},           {AliasRole, "alias"},
          {OnlineRole, "online"},       {PreviewRole, "preview"},
          {IconRole, "icon"},           {ModelLabelRole, "modelLabel"},
          {BadgeTextRole, "badgeText"}, {BadgeWidthRole, "badgeWidth"},
          {SelectedRole, "selected"}};
}

void ChatListModel::setChats(std::shared_ptr<const ChatListState> state, const std::string& selected) {
  const auto& chats = state->chats;
  const int before = rowCount();
  const std::vector<QString> names = shownNames(*state);
  removeRowsNotIn(chats);
  arrangeRowsAs(chats, names);
  // The rows now stand for the same chats in the same order: the rows whose chat, name or selection
  // changed are told, in runs of neighbouring rows.
  std::vector<int> changed;
  for (std::size_t i = 0; i < chats.size(); ++i) {
    Row& row = _rows[i];
    const bool wasSelected = row.chat->uuid == _selected;
    const bool isSelected = chats[i]->uuid == selected;
    if (row.chat == chats[i] && row.name == names[i] && wasSelected == isSelected) continue;
    row.chat = chats[i];
    row.name = names[i];
    changed.push_back(static_cast<int>(i));
  }
  _selected = selected;
  for (std::size_t first = 0; first < changed.size();) {
    std::size_t last = first;
    while (last + 1 < changed.size() && changed[last + 1] == changed[last] + 1) ++last;
    emit dataChanged(index(changed[first]), index(changed[last]));
    first = last + 1;
  }
  if (rowCount() != before) emit countChanged();
}

void ChatListModel::removeRowsNotIn(const std::vector<std::shared_ptr<const ChatModel>>& chats) {
  std::unordered_set<std::string_view> kept;
  for (const auto& chat : chats) kept.insert(chat->uuid);
  const auto gone = [&](int row) { return !kept.contains(_rows[static_cast<std::size_t>(row)].chat->uuid); };
  for (int last = rowCount() - 1; last >= 0;) {
    if (!gone(last)) {
      --last;
      continue;
    }
    int first = last;
    while (first > 0 && gone(first - 1)) --first;
    beginRemoveRows({}, first, last);
    _rows.erase(_rows.begin() + first, _rows.begin() + last + 1);
    endRemoveRows();
    last = first - 1;
  }
}

// Brings the rows into the order of `chats` from the top down, one row at a time: the rows above the
// one being placed are in place already. The chat wanted there is moved up to it, or inserted when
// it is new; but when only the row in the way stands before it, that row is the one that moved (a
// chat that went down the list) and is moved down instead, so that either way one move tells it.
void ChatListModel::arrangeRowsAs(const std::vector<std::shared_ptr<const ChatModel>>& chats,
                                  const std::vector<QString>& names) {
  std::unordered_map<std::string_view, std::size_t> position;
  for (std::size_t i = 0; i < chats.size(); ++i) position.emplace(chats[i]->uuid, i);
  for (int i = 0; i < static_cast<int>(chats.size()); ++i) {
    const auto wanted = static_cast<std::size_t>(i);
    if (i < rowCount() && _rows[wanted].chat->uuid == chats[wanted]->uuid) continue;
    const int at = rowOf(chats[wanted]->uuid, i + 1);
    if (at < 0) {
      beginInsertRows({}, i, i);
      _rows.insert(_rows.begin() + i, Row{chats[wanted], names[wanted]});
      endInsertRows();
      continue;
    }
    if (at == i + 1) {
      // Before the row of the chat that follows it in the new order, else at the end.
      int destination = rowCount();
      const auto in = position.find(_rows[wanted].chat->uuid);
      if (in != position.end() && in->second + 1 < chats.size()) {
        const int next = rowOf(chats[in->second + 1]->uuid, i + 1);
        if (next >= 0) destination = next;
      }
      if (destination > i + 1) {
        shiftRow(i, destination);
        continue;
      }
    }
    shiftRow(at, i);
  }
  // Rows left over at the end: a chat listed twice before and once now.
  if (rowCount() > static_cast<int>(chats.size())) {
    beginRemoveRows({}, static_cast<int>(chats.size()), rowCount() - 1);
    _rows.resize(chats.size());
    endRemoveRows();
  }
}

// Moves one row to stand before the row now at `to` (the end when `to` is the row count).
void ChatListModel::shiftRow(int from, int to) {
  beginMoveRows({}, from, from, {}, to);
  const auto begin = _rows.begin();
  if (to < from) {
    std::rotate(begin + to, begin + from, begin + from + 1);
  } else {
    std::rotate(begin + from, begin + from + 1, begin + to);
  }
  endMoveRows();
}

int ChatListModel::rowOf(const std::string& uuid, int from) const {
  for (int row = from; row < rowCount(); ++row) {
    if (_rows[static_cast<std::size_t>(row)].chat->uuid == uuid) return row;
  }
  return -1;
}

void ChatListModel::refreshTexts() {
  if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {PreviewRole});
}

}  // namespace kestrow
