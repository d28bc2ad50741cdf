/*
 * Connects the message tab's views to its flow on the core loop. The constructor starts the flow
 * and mirrors its state. apply() copies each new state into the chat list, the open conversation
 * and the one-shot signals, and every control posts its request to the flow on the loop. Requests
 * that wait on the flow, such as deletes and dialogs, start as coroutines on the loop's context
 * through spawn. With no loop or no flow the flow pointer is cleared, so every control returns at
 * once and the lists stay empty.
 */
#include "pages/chat/msg_tab/msg_tab_view_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "bridge/gui_executor.h"
#include "core/model/peer_text.h"
#include "core/runtime/core_loop.h"

namespace kestrow {

MsgTabViewModel::MsgTabViewModel(CoreLoop* loop, std::shared_ptr<MsgTabFlow> flow,
                                 ChatListModel::TextLookup texts, TextSource textSource,
                                 SendTabViewModel::Deps selection, const Clock& clock, QObject* parent)
    : QObject(parent),
      _loop(loop),
      _flow(std::move(flow)),
      _chats(std::move(texts)),
      _messages(clock, std::move(textSource)),
      _selection(new SendTabViewModel(std::move(selection), this)) {
  // A flow without a loop is dropped too, so every later check of _flow alone also covers a
  // missing loop, as the destructor relies on.
  if (!_loop || !_flow) _flow.reset();
  if (!_flow) return;
  // Like every call to the flow here, start is posted to the core loop rather than called on the
  // GUI thread.
  _loop->post([flow = _flow] { flow->start(); });
  // Texts from many devices change the chats many times a frame: the window takes the newest once a
  // frame, which tells the lists the rows that changed since the one before.
  _mirror = std::make_unique<StateMirror<MsgTabState>>(*_loop, *_flow, Delivery::latest);
  // The revisions present at start count as already handled, so the first apply() emits no scroll
  // or clear for them.
  const auto initial = _mirror->state();
  _scrollRevision = initial->scrollRevision;
  _clearRevision = initial->clearInputRevision;
  connect(_mirror.get(), &StateMirrorBase::changed, this, &MsgTabViewModel::apply);
  // Fills the lists from the state the mirror already holds instead of waiting for its first
  // change.
  apply();
}

MsgTabViewModel::~MsgTabViewModel() {
  // The mirror goes first, so apply(), which reads it, is no longer reached while the rest is torn
  // down.
  _mirror.reset();
  // The flow reference moves into the posted task, so dispose and the release happen on the loop;
  // when the loop has stopped, nothing is posted.
  if (_flow && _loop->running()) _loop->post([flow = std::move(_flow)] { flow->dispose(); });
}

QString MsgTabViewModel::selectedAlias() const {
  return _selectedChat ? QString::fromStdString(peer_text::name(_selectedChat->alias)) : QString();
}

// The selected chat is found by uuid in the new list; when none matches, selected stays null and
// the conversation empties.
void MsgTabViewModel::apply() {
  const auto state = _mirror->state();
  _chats.setChats(state->chats, state->selected);
  std::shared_ptr<const ChatModel> selected;
  for (const auto& chat : state->chats->chats) {
    if (chat->uuid == state->selected) selected = chat;
  }
  // Only opening or closing a chat, or a change of the open one's uuid or alias, emits
  // selectionChanged; new messages in the same chat change neither hasSelection nor selectedAlias.
  const bool selectionMoved = (selected == nullptr) != (_selectedChat == nullptr) ||
                              (selected && _selectedChat && selected->alias != _selectedChat->alias) ||
                              (selected && _selectedChat && selected->uuid != _selectedChat->uuid);
  _selectedChat = selected;
  // setChat gets every state and itself tells the view just the rows that changed.
  _messages.setChat(selected);
  if (selectionMoved) emit selectionChanged();
  // Scroll and clear are one-shot requests carried as counters: each new revision value emits its
  // signal once.
  if (state->scrollRevision != _scrollRevision) {
    _scrollRevision = state->scrollRevision;
    emit scrollRequested(state->scrollRow);
  }
  if (state->clearInputRevision != _clearRevision) {
    _clearRevision = state->clearInputRevision;
    emit clearInput();
  }
}

void MsgTabViewModel::refreshTexts() {
  _chats.refreshTexts();
  _messages.refreshTexts();
}

void MsgTabViewModel::setShown(bool shown) {
  _shown = shown;
  postOnScreen();
}

void MsgTabViewModel::setCovered(bool covered) {
  _covered = covered;
  postOnScreen();
}

// The flow hears only changes of shown-and-not-covered; for example, setShown(true) while covered
// leaves _onScreen false and posts nothing.
void MsgTabViewModel::postOnScreen() {
  const bool onScreen = _shown && !_covered;
  if (onScreen == _onScreen) return;
  _onScreen = onScreen;
  if (_flow) _loop->post([flow = _flow, onScreen] { flow->setOnScreen(onScreen); });
}

// Builds the flow's task on the core loop and runs it there as a coroutine; the completion handler
// keeps the flow alive until the task ends and ignores any exception.
template <class Make>
void MsgTabViewModel::spawn(Make make) {
  if (!_flow) return;
  _loop->post([loop = _loop, flow = _flow, make = std::move(make)] {
    auto task = make(*flow);
    boost::asio::co_spawn(loop->context(), std::move(task), [flow](std::exception_ptr) {});
  });
}

// The row is turned into a uuid on the GUI thread, so the request still names the same chat if the
// list changes before it runs.
void MsgTabViewModel::selectChat(int row) {
  const ChatModel* chat = _chats.chatAt(row);
  if (!chat || !_flow) return;
  _loop->post([flow = _flow, uuid = chat->uuid] { flow->selectChat(uuid); });
}

void MsgTabViewModel::deleteChat(int row) {
  const ChatModel* chat = _chats.chatAt(row);
  if (!chat) return;
  spawn([uuid = chat->uuid](MsgTabFlow& flow) { return flow.delDeviceItem(uuid); });
}

void MsgTabViewModel::sendMessage(const QString& text) {
  if (!_flow) return;
  _loop->post([flow = _flow, text = text.toStdString()] { flow->sendMessage(text); });
}

void MsgTabViewModel::reSend(int row) {
  const MsgInfo* m = _messages.messageAt(row);
  if (!m || !_flow) return;
  _loop->post([flow = _flow, id = m->id] { flow->reSendMsg(id); });
}

void MsgTabViewModel::openFile(int row) {
  const MsgInfo* m = _messages.messageAt(row);
  if (!m || !m->isFile() || !_flow) return;
  _loop->post([flow = _flow, path = m->msg] { flow->openFile(path); });
}

void MsgTabViewModel::deleteMessage(int row) {
  const MsgInfo* m = _messages.messageAt(row);
  if (!m) return;
  spawn([id = m->id](MsgTabFlow& flow) { return flow.deleteMessage(id); });
}

void MsgTabViewModel::pick(int source) {
  // Only the sources 0 to 2 are passed on as PickSource; any other number is ignored.
  if (!_flow || source < 0 || source > 2) return;
  _loop->post([flow = _flow, source] { flow->pick(static_cast<PickSource>(source)); });
}

// refreshFinished is emitted once either way: at once without a flow, or otherwise on the GUI
// thread after onRefresh ends, however it ends, if the QPointer shows this object still exists.
void MsgTabViewModel::refresh() {
  if (!_flow) {
    emit refreshFinished();
    return;
  }
  QPointer<MsgTabViewModel> self(this);
  _loop->post([loop = _loop, flow = _flow, self] {
    boost::asio::co_spawn(loop->context(), flow->onRefresh(), [flow, self](std::exception_ptr) {
      guiExecutor()([self] {
        if (self) emit self->refreshFinished();
      });
    });
  });
}

void MsgTabViewModel::showCode() {
  spawn([](MsgTabFlow& flow) { return flow.showCode(); });
}

void MsgTabViewModel::report() {
  spawn([](MsgTabFlow& flow) { return flow.showReport(); });
}

// The clipboard is set on the GUI thread; the flow is only told afterwards that a copy happened.
void MsgTabViewModel::copyText(const QString& text, const QString& selected) {
  if (auto* clipboard = QGuiApplication::clipboard())
    clipboard->setText(selected.isEmpty() ? text : selected);
  if (_flow) _loop->post([flow = _flow] { flow->copiedToClipboard(); });
}

}  // namespace kestrow
