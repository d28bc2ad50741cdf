/*
 * Copies the download page address to the system clipboard, then asks the navigator for the share
 * dialog, with no arguments and no answer handler.
 */
#include "dialogs/send/share_app_link.h"

#include <QClipboard>
#include <QGuiApplication>

#include "bridge/navigator.h"
#include "bridge/route_name.h"
#include "core/features/send/send_tab_routes.h"

namespace kestrow {

void shareAppLink(Navigator* navigator, const QString& downloadPageUrl) {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(downloadPageUrl);
  if (navigator) navigator->showDialog(routeName(sendRoutes::shareDialog), {}, {});
}

}  // namespace kestrow
