#include "core/features/transfer/transfer_page_ops.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/net/files/cross_file_converters.h"

namespace kestrow {

bool TransferPageOps::isReceiveSession(const std::string& sessionId) const {
  const auto& state = *_server.state();
  return state && state->session && state->session->sessionId == sessionId;
}

void TransferPageOps::endSession(const std::string& sessionId) {
  if (isReceiveSession(sessionId)) {
    if ((*_server.state())->session->status == SessionStatus::sending) {
      _receiver.cancelSession();
    } else {
      _receiver.closeSession();
    }
    return;
  }
  if (const SendSessionState* send = _sender.session(sessionId)) {
    if (send->status == SessionStatus::sending) {
      _sender.cancelSession(sessionId);
    } else {
      _sender.closeSession(sessionId);
    }
  }
}

void TransferPageOps::cancelSend(const std::string& sessionId) {
  if (_sender.session(sessionId)) _sender.cancelSession(sessionId);
}

void TransferPageOps::closeReceive(const std::string& sessionId) {
  if (isReceiveSession(sessionId)) _receiver.closeSession();
}

void TransferPageOps::sendAgain(std::vector<FileInfo> files, bool fromChat) {
  if (!files.empty()) {
    AddFilesAction<FileInfo> action{std::move(files), &CrossFileConverters::convertFileInfo};
    auto add = _selection.dispatch(std::move(action));
    boost::asio::co_spawn(_executor, std::move(add), boost::asio::detached);
  }
  if (!fromChat) _tabs.showTab(HomeTab::send);
}

}  // namespace kestrow
