#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <string>
#include <vector>

#include "core/features/home/home_tab_switch.h"
#include "core/features/transfer/receive_flow.h"
#include "core/net/files/file_info.h"
#include "core/net/send/selected_receiving_files_notifier.h"
#include "core/net/send/selected_sending_files_notifier.h"
#include "core/net/send/send_notifier.h"
#include "core/net/server/receive_controller.h"
#include "core/net/server/server_service.h"

namespace kestrow {

// What the transfer pages do to their own session, by its id: a page never ends a session that is
// not the one it shows. Called on the core loop.
class TransferPageOps {
 public:
  struct Deps {
    boost::asio::any_io_executor executor;
    ServerService& server;
    ReceiveController& receiver;
    ReceiveFlow& receiveFlow;
    const SelectedReceivingFilesNotifier& offered;
    SendNotifier& sender;
    SelectedSendingFilesNotifier& selection;
    HomeTabSwitch& tabs;
  };
  explicit TransferPageOps(Deps deps) : _d(std::move(deps)) {}

  // The receive page's answers to the offer it shows. Accepting takes the offered files as this side
  // holds them, less those the person left out; taking a text saves nothing (the sender hears 204).
  void acceptOffer(const std::string& sessionId, const std::vector<std::string>& leftOut = {});
  void takeMessage(const std::string& sessionId);
  void declineOffer(const std::string& sessionId);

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

  Deps _d;
};

}  // namespace kestrow
