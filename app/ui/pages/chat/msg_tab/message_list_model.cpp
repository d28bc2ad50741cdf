#include "pages/chat/msg_tab/message_list_model.h"

#include <QUrl>
#include <algorithm>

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

// Whether the message at `row` gets a time label, which depends on the one before it only.
bool MessageListModel::showsTime(std::size_t row) const {
  const auto& messages = _chat->msgLists;
  std::vector<std::int64_t> pair{messages[row].sendTime};
  if (row + 1 < messages.size()) pair.push_back(messages[row + 1].sendTime);
  return TimeUtils::shouldShowTime(pair, 0);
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
      if (!showsTime(static_cast<std::size_t>(index.row()))) return QString();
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
  if (!chat || !_chat || chat->uuid != _chat->uuid || !applyChange(chat)) {
    beginResetModel();
    _chat = std::move(chat);
    endResetModel();
  }
  if (rowCount() != before) emit countChanged();
}

// The open chat changed as it usually does: new messages at the front (a text came or went) and
// messages changed in place (read, delivered). The view is told just that, so it keeps its place
// among older messages and its delegates; anything else (a message deleted) is a reset.
bool MessageListModel::applyChange(const std::shared_ptr<const ChatModel>& chat) {
  const auto& old = _chat->msgLists;
  const auto& now = chat->msgLists;
  // Texts arriving: the rows added, in time independent of the conversation's length. The row
  // after the last one added keeps its label, which depends on the row after it only.
  if (const auto added = now.addedSince(old)) {
    if (*added > 0) beginInsertRows({}, 0, static_cast<int>(*added) - 1);
    _chat = chat;
    if (*added > 0) endInsertRows();
    return true;
  }
  if (now.size() < old.size()) return false;
  const std::size_t added = now.size() - old.size();
  for (std::size_t i = 0; i < old.size(); ++i) {
    if (old[i].id != now[i + added].id) return false;
  }
  // Rows, in the new numbering, whose message changed; a row's time label also depends on the row
  // after it, so the row before a changed one is included.
  std::size_t first = now.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < old.size(); ++i) {
    if (old[i] == now[i + added]) continue;
    first = std::min(first, i + added > 0 ? i + added - 1 : 0);
    last = std::max(last, i + added);
  }
  if (added > 0) beginInsertRows({}, 0, static_cast<int>(added) - 1);
  _chat = chat;
  if (added > 0) endInsertRows();
  if (first <= last) emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(last)));
  return true;
}

void MessageListModel::refreshTexts() {
  if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {TimeLabelRole});
}

}  // namespace kestrow
