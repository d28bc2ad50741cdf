#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/maker/tarnell_api.h"
#include "core/runtime/notifier.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// The feature switch and the start configuration. `functionShown` is true exactly when the service
// listed its hidden functions without the switched feature.
class AppConfigController {
 public:
  AppConfigController(TarnellApi& api, UiPort& ui, boost::asio::any_io_executor executor)
      : _api(api), _ui(ui), _executor(std::move(executor)) {}

  // At registration: asks for the feature switch without waiting.
  void onInit();
  boost::asio::awaitable<void> getAppConfig();
  Notifier<bool>& functionShown() { return _functionShown; }

  // The home page's request once it is first shown: the start configuration, and the update notice
  // when it asks for one. Runs once; later calls do nothing.
  boost::asio::awaitable<void> requestStartConfig();

 private:
  TarnellApi& _api;
  UiPort& _ui;
  boost::asio::any_io_executor _executor;
  Notifier<bool> _functionShown{false};
  bool _startConfigRequested = false;
};

}  // namespace kestrow
