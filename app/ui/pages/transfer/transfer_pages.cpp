/*
 * Wires the transfer pages into the route table and gives them shared helpers. transferPageDeps()
 * gathers the services a page may use from the page context. registerTransferPages() installs one
 * factory per route, each holding its own copy of those deps. postToTransfer() carries a page's
 * choice onto the core loop and runs it there. errorDialogText() turns an error into dialog text.
 */
#include "pages/transfer/transfer_pages.h"

#include <QtQml>
#include <boost/asio/io_context.hpp>

#include "bridge/route_table.h"
#include "bridge/typed_route_args.h"
#include "core/composition/app_features.h"
#include "core/composition/home_feature.h"
#include "core/composition/store_feature.h"
#include "core/composition/transfer_feature.h"
#include "core/features/home/home_routes.h"
#include "core/features/transfer/transfer_page_ops.h"
#include "core/features/transfer/transfer_routes.h"
#include "core/runtime/core_loop.h"
#include "core/shell/common_utils.h"
#include "dialogs/transfer/pin_dialog_view_model.h"
#include "i18n/tr.h"
#include "pages/transfer/progress_page/progress_page_view_model.h"
#include "pages/transfer/receive_page/receive_page_view_model.h"
#include "pages/transfer/receive_tab/receive_tab_view_model.h"
#include "pages/transfer/send_page/send_page_view_model.h"

namespace kestrow {
namespace {

QString idOf(const RouteId& route) {
  return QString::fromStdString(route.str());
}

}  // namespace

// Incomplete deps make this a no-op, so a page without a core can still call it.
void postToTransfer(const TransferPageDeps& deps, std::function<void(TransferPageOps&)> fn) {
  if (!deps.complete()) return;
  deps.loop->post([deps, fn = std::move(fn)] {
    // The ops object is built inside the posted job, on the loop, from the services at that
    // moment. It lives only for this one call.
    TransferPageOps ops({.executor = deps.loop->context().get_executor(),
                         .server = *deps.server,
                         .receiver = deps.transfer->receiver(),
                         .receiveFlow = deps.transfer->receiveFlow(),
                         .offered = deps.transfer->receiveSelection(),
                         .sender = deps.transfer->sender(),
                         .selection = deps.transfer->sendSelection(),
                         .tabs = *deps.tabs});
    fn(ops);
  });
}

QString errorDialogText(const TransferPageDeps& deps, const QString& error) {
  // With no translator, each key is returned as its own text, so the error text is still built,
  // only untranslated.
  const TextSource keys = [](std::string_view key) { return std::string(key); };
  return QString::fromStdString(
      CommonUtils::getErrorMsg(error.toStdString(), deps.texts ? deps.texts : keys));
}

TransferPageDeps transferPageDeps(const PageContext& context) {
  // Loop, navigator and keep-awake are always copied; each may be null in the context and stays
  // null here.
  TransferPageDeps deps{.loop = context.loop, .navigator = context.navigator, .keepAwake = context.keepAwake};
  deps.events = context.events;
  deps.downloadPageUrl = context.downloadPageUrl;
  if (Tr* tr = context.tr) {
    deps.texts = [tr](std::string_view key) {
      return tr->text(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))).toStdString();
    };
  }
  // The clock is replaced only when the context has one, so the default in `TransferPageDeps`
  // stays otherwise.
  if (context.clock) deps.clock = context.clock;
  // The core services are taken only when features, store and home are all present. If any is
  // missing, every core pointer stays unset and the pages run without a core.
  if (context.features && context.store && context.home) {
    auto& network = context.features->network();
    deps.transfer = &context.features->transfer();
    deps.server = &network.server();
    deps.settings = context.store->settings.get();
    deps.favorites = context.store->favorites.get();
    deps.localIps = &network.localIps();
    deps.ownDevice = &network.ownDevice();
    deps.tabs = &context.home->controller();
  }
  return deps;
}

void registerTransferPages(RouteTable& routes, const PageContext& context) {
  registerTransferPages(routes, transferPageDeps(context));
}

void registerTransferPages(RouteTable& routes, const TransferPageDeps& deps) {
  // Each factory captures `deps` by value, so every view model gets its own copy of the pointers
  // and callbacks.
  routes.addPage(idOf(homeRoutes::receiveTab),
                 RouteTable::resource("pages/transfer/receive_tab/ReceiveTab.qml"),
                 [deps](const QVariantMap&) -> std::unique_ptr<QObject> {
                   return std::make_unique<ReceiveTabViewModel>(deps);
                 });
  routes.addPage(idOf(transferRoutes::sendPage.id),
                 RouteTable::resource("pages/transfer/send_page/SendPage.qml"),
                 typedViewModel(transferRoutes::sendPage, [deps](TransferPageArgs args) {
                   return std::make_unique<SendPageViewModel>(deps, QString::fromStdString(args.sessionId),
                                                              args.closeOnExit);
                 }));
  routes.addPage(idOf(transferRoutes::progressPage.id),
                 RouteTable::resource("pages/transfer/progress_page/ProgressPage.qml"),
                 typedViewModel(transferRoutes::progressPage, [deps](TransferPageArgs args) {
                   return std::make_unique<ProgressPageViewModel>(deps,
                                                                  ProgressPageViewModel::Args::of(args));
                 }));
  // The receive page is registered as a dialog, not a page. Its view model closes it by emitting
  // answered().
  routes.addDialog(idOf(transferRoutes::receivePage.id),
                   RouteTable::resource("pages/transfer/receive_page/ReceivePage.qml"),
                   typedViewModel(transferRoutes::receivePage, [deps](ReceivePageArgs args) {
                     return std::make_unique<ReceivePageViewModel>(deps,
                                                                   QString::fromStdString(args.sessionId));
                   }));
  // The receive-method page is backed by a new `ReceiveTabViewModel`, the same class the receive
  // tab uses.
  routes.addPage(QStringLiteral("/ReceiveSelectMethodPage"),
                 RouteTable::resource("pages/transfer/receive_select_method/ReceiveSelectMethodPage.qml"),
                 [deps](const QVariantMap&) -> std::unique_ptr<QObject> {
                   return std::make_unique<ReceiveTabViewModel>(deps);
                 });
  // The PIN dialog's route is registered here too, without the transfer deps.
  registerPinDialog(routes);
}

}  // namespace kestrow
