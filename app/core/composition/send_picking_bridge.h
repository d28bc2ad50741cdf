#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <cstddef>

#include "core/features/send/send_tab_ports.h"
#include "core/net/send/selected_sending_files_notifier.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

class PickingFeature;

// The send tab's tiles and item buttons over the picking screens: a tile picks from its source, a text
// item is edited in the message dialog, any other item shows its details.
class SendPickingBridge final : public SendTabPickPort {
 public:
  SendPickingBridge(boost::asio::any_io_executor executor, UiPort& ui, PickingFeature& picking,
                    SelectedSendingFilesNotifier& selection)
      : _executor(std::move(executor)), _ui(ui), _picking(picking), _selection(selection) {}

  void pick(PickSource source) override;
  void editText(std::size_t index) override;
  void showFileInfo(std::size_t index) override;

 private:
  boost::asio::any_io_executor _executor;
  UiPort& _ui;
  PickingFeature& _picking;
  SelectedSendingFilesNotifier& _selection;
};

}  // namespace kestrow
