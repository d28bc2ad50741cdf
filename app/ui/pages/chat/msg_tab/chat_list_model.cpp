#include "pages/chat/msg_tab/chat_list_model.h"

#include <unordered_map>

#include "core/features/home/home_tab.h"
#include "core/model/peer_text.h"
#include "core/shell/common_utils.h"

namespace kestrow {

ChatListModel::ChatListModel(TextLookup texts, QObject* parent)
    : QAbstractListModel(parent), _texts(std::move(texts)) {}

int ChatListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_chats->chats.size());
}

const ChatModel* ChatListModel::chatAt(int row) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  return _chats->chats[static_cast<std::size_t>(row)].get();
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
      return static_cast<std::size_t>(index.row()) < _names.size()
                 ? _names[static_cast<std::size_t>(index.row())]
                 : QString();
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

void ChatListModel::setChats(std::shared_ptr<const ChatListState> chats, const std::string& selected) {
  const bool sameRows = [&] {
    if (chats->chats.size() != _chats->chats.size()) return false;
    for (std::size_t i = 0; i < chats->chats.size(); ++i) {
      if (chats->chats[i]->uuid != _chats->chats[i]->uuid) return false;
    }
    return true;
  }();
  std::vector<QString> names = shownNames(*chats);
  if (!sameRows) {
    const int before = rowCount();
    beginResetModel();
    _chats = std::move(chats);
    _selected = selected;
    _names = std::move(names);
    endResetModel();
    if (rowCount() != before) emit countChanged();
    return;
  }
  std::vector<int> changed;
  for (std::size_t i = 0; i < chats->chats.size(); ++i) {
    const bool wasSelected = _chats->chats[i]->uuid == _selected;
    const bool isSelected = chats->chats[i]->uuid == selected;
    // A chat renamed may make another one's name shared, or no longer shared.
    if (chats->chats[i] != _chats->chats[i] || wasSelected != isSelected || names[i] != _names[i])
      changed.push_back(static_cast<int>(i));
  }
  _chats = std::move(chats);
  _selected = selected;
  _names = std::move(names);
  for (int row : changed) emit dataChanged(index(row), index(row));
}

void ChatListModel::refreshTexts() {
  if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {PreviewRole});
}

}  // namespace kestrow
