/*
 * Fills one route table with the views of every feature by handing the table and the shared page
 * context to each feature's own registration routine in turn. Nothing is kept here, so the table
 * holds whatever those routines add.
 */
#include "shell/routes.h"

#include "dialogs/update/update_dialogs.h"
#include "pages/account/account_pages.h"
#include "pages/chat/msg_tab/chat_pages.h"
#include "pages/history/history/history_pages.h"
#include "pages/home/home/home_page_route.h"
#include "pages/pairing/pairing_pages.h"
#include "pages/picking/picking_pages.h"
#include "pages/send/send_tab/send_tab_route.h"
#include "pages/settings/settings_pages.h"
#include "pages/splash/splash/splash_page_route.h"
#include "pages/transfer/transfer_pages.h"
#include "pages/webshare/web_share/web_share_page_route.h"

namespace kestrow {

void registerAppPages(RouteTable& routes, const PageContext& context) {
  registerSplashPages(routes, context);
  registerHomePages(routes, context);
  registerTransferPages(routes, context);
  registerSendPages(routes, context);
  registerHistoryPages(routes, context);
  registerChatPages(routes, context);
  registerWebSharePages(routes, context);
  registerSettingsPages(routes, context);
  registerPickingPages(routes, context);
  registerPairingPages(routes, context);
  registerAccountPages(routes, context);
  // The update dialogs get only the context's URL opener rather than the whole page context.
  registerUpdateDialogs(routes, context.openUrl);
}

}  // namespace kestrow
