/*
 * Performs the transfer pages' actions on whichever side owns a session. An id matching the
 * server's current session is a receive session; any other id is looked up among the send
 * sessions. Every answer to an offer goes through the receive flow: a map of chosen files, an
 * empty map when only a message is taken, or none for a decline.
 */
#include "core/features/transfer/transfer_page_ops.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/net/files/cross_file_converters.h"

namespace kestrow {

bool TransferPageOps::isReceiveSession(const std::string& sessionId) const {
  // No server session, or one with another id, counts as not receiving.
  const auto& state = *_d.server.state();
  return state && state->session && state->session->sessionId == sessionId;
}

void TransferPageOps::acceptOffer(const std::string& sessionId, const std::vector<std::string>& leftOut) {
  OrderedMap<std::string> chosen;
  // Keeps the offered order and names and drops every id listed in leftOut; an id listed twice is
  // dropped once.
  for (const auto& [id, name] : *_d.offered.state()) {
    if (std::find(leftOut.begin(), leftOut.end(), id) == leftOut.end()) chosen.insertOrAssign(id, name);
  }
  // Leaving every file out takes nothing, which would read as a text taken in: it is a decline.
  if (chosen.empty()) return declineOffer(sessionId);
  _d.receiveFlow.answerOffer(sessionId, std::move(chosen));
}

void TransferPageOps::takeMessage(const std::string& sessionId) {
  _d.receiveFlow.answerOffer(sessionId, OrderedMap<std::string>{});
}

void TransferPageOps::declineOffer(const std::string& sessionId) {
  _d.receiveFlow.answerOffer(sessionId, std::nullopt);
}

void TransferPageOps::endSession(const std::string& sessionId) {
  if (isReceiveSession(sessionId)) {
    // A running transfer is cancelled, which tells the peer; any other status is simply closed.
    if ((*_d.server.state())->session->status == SessionStatus::sending) {
      _d.receiver.cancelSession();
    } else {
      _d.receiver.closeSession();
    }
    return;
  }
  // An id that neither side knows does nothing.
  if (const SendSessionState* send = _d.sender.session(sessionId)) {
    if (send->status == SessionStatus::sending) {
      _d.sender.cancelSession(sessionId);
    } else {
      _d.sender.closeSession(sessionId);
    }
  }
}

void TransferPageOps::cancelSend(const std::string& sessionId) {
  if (_d.sender.session(sessionId)) _d.sender.cancelSession(sessionId);
}

void TransferPageOps::closeReceive(const std::string& sessionId) {
  if (isReceiveSession(sessionId)) _d.receiver.closeSession();
}

void TransferPageOps::sendAgain(std::vector<FileInfo> files, bool fromChat) {
  if (!files.empty()) {
    AddFilesAction<FileInfo> action{std::move(files), &CrossFileConverters::convertFileInfo};
    auto add = _d.selection.dispatch(std::move(action));
    // The add runs detached on the executor, so the tab switch below happens without waiting for
    // it. An empty list adds nothing, but the send tab is still shown unless the request came from
    // the chat.
    boost::asio::co_spawn(_d.executor, std::move(add), boost::asio::detached);
  }
  if (!fromChat) _d.tabs.showTab(HomeTab::send);
}

}  // namespace kestrow
