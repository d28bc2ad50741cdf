#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <string>
#include <vector>

#include "core/features/home/home_tab_switch.h"
#include "core/net/files/file_info.h"
#include "core/net/send/selected_sending_files_notifier.h"
#include "core/net/send/send_notifier.h"
#include "core/net/server/receive_controller.h"
#include "core/net/server/server_service.h"

namespace kestrow {

// What the transfer pages do to their own session, by its id: a page never ends a session that is
// not the one it shows. Called on the core loop.
class TransferPageOps {
 public:
  TransferPageOps(boost::asio::any_io_executor executor, ServerService& server, ReceiveController& receiver,
                  SendNotifier& sender, SelectedSendingFilesNotifier& selection, HomeTabSwitch& tabs)
      : _executor(std::move(executor)),
        _server(server),
        _receiver(receiver),
        _sender(sender),
        _selection(selection),
        _tabs(tabs) {}

  // A running transfer is cancelled (the peer is told), an ended one closed. Nothing when the session
  // is gone or is not this id.
  void endSession(const std::string& sessionId);
  // The send page's cancel: the session goes and the peer is told.
  void cancelSend(const std::string& sessionId);
  // The receive page's close after the sender withdrew.
  void closeReceive(const std::string& sessionId);
  // The files join the send selection (awaited in the background); the send tab shows unless the
  // transfer belonged to the chat.
  void sendAgain(std::vector<FileInfo> files, bool fromChat);

 private:
  bool isReceiveSession(const std::string& sessionId) const;

  boost::asio::any_io_executor _executor;
  ServerService& _server;
  ReceiveController& _receiver;
  SendNotifier& _sender;
  SelectedSendingFilesNotifier& _selection;
  HomeTabSwitch& _tabs;
};

}  // namespace kestrow
