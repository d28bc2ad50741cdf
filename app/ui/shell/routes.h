#pragma once

#include <QString>
#include <functional>

#include "dialogs/send/send_dialogs.h"
#include "pages/account/account_pages.h"
#include "pages/chat/msg_tab/chat_pages.h"
#include "pages/history/history/history_pages.h"
#include "pages/home/home/home_page_route.h"
#include "pages/pairing/pairing_pages.h"
#include "pages/picking/picking_pages.h"
#include "pages/send/send_tab/send_tab_route.h"
#include "pages/settings/settings_pages.h"
#include "pages/transfer/transfer_pages.h"
#include "pages/webshare/web_share/web_share_page_route.h"

namespace kestrow {

class RouteTable;

// What the views' view models need, built once by the entry routine: one member per page that has
// needs of its own.
struct RouteDeps {
  HomePageDeps home;
  WebSharePageRouteDeps webShare = {};
  SettingsPagesDeps settings = {};
  SendTabRouteDeps send = {};
  PickingRouteDeps picking = {};
  HistoryPagesDeps history = {};
  ChatPagesDeps chat = {};
  PairingPagesDeps pairing = {};
  TransferPageDeps transfer = {};
  AccountPagesDeps account = {};
  // Hands an address to the desktop's browser (the update notice's download page).
  std::function<void(const QString& url)> openUrl = {};
};

// Every page and dialog of the app, one line each. The entry routine and the test that opens every
// route both call this, so a view added here is checked too.
void registerRoutes(RouteTable& routes, const RouteDeps& deps);

}  // namespace kestrow
