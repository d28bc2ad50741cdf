#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "bridge/state_mirror.h"
#include "core/features/chat/msg_tab_flow.h"
#include "pages/chat/msg_tab/chat_list_model.h"
#include "pages/chat/msg_tab/message_list_model.h"
#include "pages/send/send_tab/send_tab_view_model.h"

namespace kestrow {

class CoreLoop;

// The message tab's view model: the chats and the open conversation as list models, the send
// selection that goes with the next text, and the tab's controls, each posted to the tab's flow on
// the core loop. Without a loop or flow (a view opened without a core) the lists stay empty and the
// controls do nothing.
class MsgTabViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* chats READ chats CONSTANT)
  Q_PROPERTY(QObject* messages READ messages CONSTANT)
  // The send tab's view model over the same selection: the tab shows the selection panel from it.
  Q_PROPERTY(QObject* selection READ selection CONSTANT)
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
  Q_PROPERTY(QString selectedAlias READ selectedAlias NOTIFY selectionChanged)

 public:
  // `selection`: the send feature's parts for the selection panel; empty ones show no selection.
  MsgTabViewModel(CoreLoop* loop, std::shared_ptr<MsgTabFlow> flow, ChatListModel::TextLookup texts,
                  TextSource textSource, SendTabViewModel::Deps selection = {},
                  const Clock& clock = Clock::system(), QObject* parent = nullptr);
  ~MsgTabViewModel() override;

  QObject* chats() { return &_chats; }
  QObject* messages() { return &_messages; }
  QObject* selection() { return _selection; }
  bool hasSelection() const { return _selectedChat != nullptr; }
  QString selectedAlias() const;
  void refreshTexts();
  // Whether a page stands over the home page. Together with setShown it tells the flow whether the
  // person can see the tab, which decides whether texts into the open chat count as read.
  void setCovered(bool covered);

  // From the view: the tab is shown in a window that is shown and not minimised.
  Q_INVOKABLE void setShown(bool shown);
  Q_INVOKABLE void selectChat(int row);
  Q_INVOKABLE void deleteChat(int row);
  Q_INVOKABLE void sendMessage(const QString& text);
  Q_INVOKABLE void reSend(int row);
  Q_INVOKABLE void openFile(int row);
  Q_INVOKABLE void deleteMessage(int row);
  // 0 file, 1 folder, 2 history record.
  Q_INVOKABLE void pick(int source);
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void showCode();
  Q_INVOKABLE void report();
  // Copy in a text's menu: the part of the text the person selected, or the whole text when none is.
  Q_INVOKABLE void copyText(const QString& text, const QString& selected = QString());

 signals:
  void selectionChanged();
  // Scroll the device list to this row.
  void scrollRequested(int row);
  void clearInput();
  void refreshFinished();

 private:
  void apply();
  void postOnScreen();
  template <class Make>
  void spawn(Make make);

  CoreLoop* _loop;
  std::shared_ptr<MsgTabFlow> _flow;
  ChatListModel _chats;
  MessageListModel _messages;
  SendTabViewModel* _selection;  // a child
  std::unique_ptr<StateMirror<MsgTabState>> _mirror;
  std::shared_ptr<const ChatModel> _selectedChat;
  int _scrollRevision = 0;
  int _clearRevision = 0;
  bool _shown = false;
  bool _covered = false;
  bool _onScreen = false;
};

}  // namespace kestrow
