#pragma once

#include <functional>

#include "core/runtime/clock.h"
#include "core/util/text_source.h"
#include "pages/page_context.h"

namespace kestrow {

class CoreLoop;
class EventBusUtil;
class FavoritesService;
class HomeTabSwitch;
class KeepAwake;
class Navigator;
class RouteTable;
class SettingsService;
class TransferFeature;
class ServerService;
class LocalIpService;
class OwnDeviceProvider;
class TransferPageOps;

// What the transfer screens need from the running app. Every pointer may be null (a page opened
// outside the app, as the test that opens every route does): the page then shows its empty state.
struct TransferPageDeps {
  CoreLoop* loop = nullptr;
  Navigator* navigator = nullptr;
  TransferFeature* transfer = nullptr;
  ServerService* server = nullptr;
  SettingsService* settings = nullptr;
  FavoritesService* favorites = nullptr;
  LocalIpService* localIps = nullptr;
  OwnDeviceProvider* ownDevice = nullptr;
  HomeTabSwitch* tabs = nullptr;
  KeepAwake* keepAwake = nullptr;
  // The bus the pages tell the other screens on (a transfer page closed, the history to show) and
  // hear from when their session's page is closed.
  EventBusUtil* events = nullptr;
  const Clock* clock = &Clock::system();
  // Put on the clipboard by the share link of the receive steps.
  QString downloadPageUrl;
  // The texts of the language shown, for the ones the view models choose; none: the keys themselves.
  TextSource texts;

  bool complete() const {
    return loop && navigator && transfer && server && settings && favorites && localIps && ownDevice &&
           tabs && events;
  }
};

// Runs `fn` on the core loop with the operations the pages have on their sessions; nothing when the
// page runs outside the app.
void postToTransfer(const TransferPageDeps& deps, std::function<void(TransferPageOps&)> fn);

// What the error dialog of a failed transfer or file shows for its error: the words of the language
// shown for a known transport error (CommonUtils::getErrorMsg), else the error as it is.
QString errorDialogText(const TransferPageDeps& deps, const QString& error);

// "/SendPage", "/ProgressPage", "/ReceivePage" (a dialog that answers the offer), "PinDialog",
// "/ReceiveSelectMethodPage" and the receive tab's view (the home page's "ReceiveTab").
void registerTransferPages(RouteTable& routes, const TransferPageDeps& deps);

// What the transfer screens take from the running program; members stay empty without a core.
TransferPageDeps transferPageDeps(const PageContext& context);
// The same over the running program.
void registerTransferPages(RouteTable& routes, const PageContext& context);

}  // namespace kestrow
