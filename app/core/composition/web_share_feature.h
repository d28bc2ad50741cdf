#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/composition/network_feature.h"
#include "core/features/webshare/web_share_page_vm.h"
#include "core/features/webshare/web_share_server.h"
#include "core/i18n/locale_settings.h"
#include "core/net/files/file_io_pool.h"
#include "core/net/send/selected_sending_files_notifier.h"
#include "core/net/server/send_controller.h"
#include "core/runtime/core_loop.h"

namespace kestrow {

struct WebShareFeatureDeps {
  CoreLoop& loop;
  NetworkFeature& network;
  Notifier<SettingsState>& settings;
  LocaleSettings& locales;
  // The send side's selection: a web share offers it as it is when the page opens.
  SelectedSendingFilesNotifier& selection;
  FileIoPool& pool;
  SendControllerOptions options = {};
};

// The web share: the browser routes on the network feature's server (after the receive routes), and
// the web share page's flow over them. Lives on the core loop; `createPage` may run on any thread.
class WebShareFeature {
 public:
  explicit WebShareFeature(WebShareFeatureDeps deps);
  WebShareFeature(const WebShareFeature&) = delete;
  WebShareFeature& operator=(const WebShareFeature&) = delete;

  WebShareServer& server() { return _server; }
  // The flow of one web share page, sharing the send selection as published now.
  std::shared_ptr<WebSharePageVm> createPage(std::function<bool(const std::string& ip)> isWifiIp);

 private:
  WebShareFeatureDeps _deps;
  ServerServiceWebShare _server;
};

}  // namespace kestrow
