#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/features/home/home_tab_switch.h"
#include "core/i18n/translations.h"
#include "core/net/send/selected_sending_files_notifier.h"
#include "core/persistence/receive_history_service.h"
#include "core/persistence/settings_state.h"
#include "core/runtime/event_bus_util.h"
#include "core/runtime/notifier.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// What the history screens work with; everything lives on the core loop and outlives the screens.
struct HistoryDeps {
  boost::asio::any_io_executor executor;
  UiPort& ui;
  ReceiveHistoryService& history;
  SelectedSendingFilesNotifier& selection;
  HomeTabSwitch& tabs;
  Notifier<SettingsState>& settings;
  EventBusUtil& bus;
  std::function<std::shared_ptr<const Translations>()> texts;
  // The receive folder when the settings name none.
  std::filesystem::path documentsDir;

  // The folder received files go to now: the configured one, else the documents folder.
  std::filesystem::path receiveFolder() const {
    const auto& destination = settings.state()->destination;
    return destination && !destination->empty() ? std::filesystem::path(*destination) : documentsDir;
  }
};

}  // namespace kestrow
