#include "pages/chat/msg_tab/message_list_model.h"

#include <QUrl>

#include "core/shell/asset_images.h"
#include "core/shell/common_utils.h"
#include "core/util/time_utils.h"

namespace kestrow {

MessageListModel::MessageListModel(const Clock& clock, TextSource texts, QObject* parent)
    : QAbstractListModel(parent), _clock(clock), _texts(std::move(texts)) {}

int MessageListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !_chat ? 0 : static_cast<int>(_chat->msgLists.size());
}

const MsgInfo* MessageListModel::messageAt(int row) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  return &_chat->msgLists[static_cast<std::size_t>(row)];
}

namespace {

// The name shown for a file: its own, else the last part of its path.
std::string displayName(const MsgInfo& m) {
  if (!m.fileName.empty()) return m.fileName;
  const auto slash = m.msg.find_last_of('/');
  return slash == std::string::npos ? m.msg : m.msg.substr(slash + 1);
}

}  // namespace

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
  const MsgInfo* m = messageAt(index.row());
  if (!m) return {};
  switch (role) {
    case MessageIdRole:
      return QVariant::fromValue<qint64>(m->id);
    case TextRole:
      return QString::fromStdString(m->msg);
    case IsFileRole:
      return m->isFile();
    case ReceivedRole:
      return m->isMine == 1;
    case FailedRole:
      return m->isMine == 0 && m->isSendSuccess == 0;
    case FileNameRole:
      return m->isFile() ? QString::fromStdString(displayName(*m)) : QString();
    case FileKindRole: {
      if (!m->isFile()) return QString();
      const FileType type = CommonUtils::getFileType(m->msg);
      return type == FileType::image ? "image" : type == FileType::video ? "video" : "other";
    }
    case FileUrlRole:
      return m->isFile() && !m->msg.empty() ? QUrl::fromLocalFile(QString::fromStdString(m->msg)) : QUrl();
    case TypeIconRole:
      return m->isFile() ? QString::fromLatin1(fileTypeIcon(CommonUtils::getFileType(m->msg))) : QString();
    case TimeLabelRole:
      if (!TimeUtils::shouldShowTime(_sendTimes, static_cast<std::size_t>(index.row()))) return QString();
      return QString::fromStdString(TimeUtils::formattedTime(m->sendTime, _clock, _texts));
    default:
      return {};
  }
}

QHash<int, QByteArray> MessageListModel::roleNames() const {
  return {{MessageIdRole, "messageId"}, {TextRole, "text"},       {IsFileRole, "isFile"},
          {ReceivedRole, "received"},   {FailedRole, "failed"},   {FileNameRole, "fileName"},
          {FileKindRole, "fileKind"},   {FileUrlRole, "fileUrl"}, {TypeIconRole, "typeIcon"},
          {TimeLabelRole, "timeLabel"}};
}

void MessageListModel::setChat(std::shared_ptr<const ChatModel> chat) {
  if (chat == _chat) return;
  const int before = rowCount();
  beginResetModel();
  _chat = std::move(chat);
  _sendTimes.clear();
  if (_chat) {
    for (const auto& m : _chat->msgLists) _sendTimes.push_back(m.sendTime);
  }
  endResetModel();
  if (rowCount() != before) emit countChanged();
}

void MessageListModel::refreshTexts() {
  if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {TimeLabelRole});
}

}  // namespace kestrow
