/*
 * Runs the feature-switch and start-configuration requests on the given executor. The switch is
 * published through functionShown, and an update dialog is shown when the start configuration
 * selects one.
 */
#include "core/maker/app_config_controller.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/maker/update_notice.h"
#include "core/runtime/logger.h"

namespace kestrow {

void AppConfigController::onInit() {
  // Started detached, so onInit returns before the answer arrives.
  boost::asio::co_spawn(_executor, getAppConfig(), boost::asio::detached);
}

boost::asio::awaitable<void> AppConfigController::getAppConfig() {
  auto asking = _api.requestFunctionHide();
  const bool hidden = co_await std::move(asking);
  _functionShown.setState(!hidden);
}

boost::asio::awaitable<void> AppConfigController::requestStartConfig() {
  if (_startConfigRequested) co_return;
  // The flag is set before the first suspension, so a call made while the first one waits also
  // returns at once; a failed request is never retried.
  _startConfigRequested = true;
  auto asking = _api.requestStartConfig();
  const auto config = co_await std::move(asking);
  if (!config) co_return;
  const auto notice = UpdateNotice::select(*config);
  if (!notice) co_return;
  Logger::named("AppConfig").info("The start configuration carries an update notice");
  // The dialog's result is ignored.
  _ui.showDialog(UpdateNotice::dialog, notice->dialogArgs(), [](const nlohmann::json&) {});
}

}  // namespace kestrow
