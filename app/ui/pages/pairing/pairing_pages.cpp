/*
 * Registers the pairing routes: the QR code page and dialog, the scan page, the two password code
 * pages, and two dialogs with no view model. The PageContext overload turns the pairing feature
 * into factory functions. The deps overload shares those functions among all page factories
 * through one shared_ptr, so each opened page asks for a fresh flow. Without a feature the
 * functions stay empty, and each view model gets a null flow.
 */
#include "pages/pairing/pairing_pages.h"

#include <QtQml>

#include "bridge/route_table.h"
#include "bridge/typed_route_args.h"
#include "core/composition/app_features.h"
#include "core/features/pairing/pairing_routes.h"
#include "pages/pairing/receive_scan_code/scan_code_view_model.h"
#include "pages/pairing/send_password_code/password_code_view_model.h"
#include "pages/pairing/send_qr_code/qr_code_view_model.h"
#include "pages/webshare/web_share/qr_code_item.h"

namespace kestrow {

namespace {
QString id(const RouteId& route) {
  return QString::fromUtf8(route.name().data(), static_cast<qsizetype>(route.name().size()));
}
}  // namespace

void registerPairingPages(RouteTable& routes, const PageContext& context) {
  // `camera` keeps its default of true here; only callers of the deps overload can turn it off.
  PairingPagesDeps deps{
      .loop = context.loop, .navigator = context.navigator, .downloadPageUrl = context.downloadPageUrl};
  // The features are captured by raw pointer; the page context's parts outlive the navigator.
  if (auto* features = context.features) {
    deps.qrShower = [features](bool isSend) { return features->pairing().createQrShower(isSend); };
    deps.passwordCode = [features](PasswordCodeVm::Side side) {
      return features->pairing().createPasswordCode(side);
    };
    deps.scanProcessor = [features] { return features->pairing().createScanProcessor(); };
  }
  registerPairingPages(routes, std::move(deps));
}

void registerPairingPages(RouteTable& routes, PairingPagesDeps deps) {
  // The function-local static makes the QML type registration run once per process, even when
  // pages are registered on several route tables.
  static const bool registered = [] {
    qmlRegisterType<QrCodeItem>("Kestrow.Pairing", 1, 0, "QrCode");
    return true;
  }();
  (void)registered;
  // Moved into a shared_ptr because every factory lambda holds the deps, and pages open after this
  // function has returned.
  auto shared = std::make_shared<PairingPagesDeps>(std::move(deps));

  routes.addPage(id(pairingRoutes::sendQrCodePage),
                 RouteTable::resource("pages/pairing/send_qr_code/SendQrCodePage.qml"),
                 [shared](const QVariantMap&) -> std::unique_ptr<QObject> {
                   // `true` asks for the send side's shower; the code dialog below asks with
                   // `false`.
                   auto vm = std::make_unique<QrCodeViewModel>(
                       shared->loop, shared->qrShower ? shared->qrShower(true) : nullptr, shared->navigator,
                       id(pairingRoutes::sendQrCodePage));
                   vm->setShareLink(shared->shareLink());
                   return vm;
                 });
  routes.addDialog(id(pairingRoutes::myCodeDialog.id),
                   RouteTable::resource("dialogs/pairing/MyCodeDialog.qml"),
                   typedViewModel(pairingRoutes::myCodeDialog, [shared](MyCodeDialogArgs args) {
                     // Unlike the page, the dialog's view model gets no navigator and an empty
                     // close route, plus `hasFiles` from the typed route arguments.
                     return std::make_unique<QrCodeViewModel>(
                         shared->loop, shared->qrShower ? shared->qrShower(false) : nullptr, nullptr,
                         QString(), args.hasFiles);
                   }));
  // These two dialogs are registered without a view model factory.
  routes.addDialog(id(pairingRoutes::confirmPairingDialog.id),
                   RouteTable::resource("dialogs/pairing/PairingConfirmDialog.qml"));
  routes.addDialog(id(pairingRoutes::openLinkDialog),
                   RouteTable::resource("dialogs/pairing/OpenScannedLinkDialog.qml"));
  // A failed module load still yields a view model; the Loaded value then carries an error and no
  // reader.
  routes.addPage(id(pairingRoutes::receiveScanCodePage),
                 RouteTable::resource("pages/pairing/receive_scan_code/ReceiveScanCodePage.qml"),
                 [shared](const QVariantMap&) -> std::unique_ptr<QObject> {
                   // The code reading module is loaded here, the first time the page opens.
                   auto vm = std::make_unique<ScanCodeViewModel>(
                       shared->loop, shared->scanProcessor ? shared->scanProcessor() : nullptr,
                       CodeReaderModule::load(CodeReaderModule::defaultPath(), shared->camera));
                   vm->setShareLink(shared->shareLink());
                   return vm;
                 });
  // One loop registers both password code pages, which differ only by route, side and QML file.
  for (const auto& [route, side, qml] :
       {std::tuple{pairingRoutes::sendPasswordCodePage, PasswordCodeVm::Side::send,
                   "pages/pairing/send_password_code/SendPasswordCodePage.qml"},
        std::tuple{pairingRoutes::receivePasswordCodePage, PasswordCodeVm::Side::receive,
                   "pages/pairing/receive_password_code/ReceivePasswordCodePage.qml"}}) {
    routes.addPage(id(route), RouteTable::resource(QString::fromUtf8(qml)),
                   [shared, side = side, route = id(route)](const QVariantMap&) -> std::unique_ptr<QObject> {
                     auto vm = std::make_unique<PasswordCodeViewModel>(
                         shared->loop, shared->passwordCode ? shared->passwordCode(side) : nullptr,
                         shared->navigator, side == PasswordCodeVm::Side::send ? route : QString());
                     vm->setShareLink(shared->shareLink());
                     return vm;
                   });
  }
}

}  // namespace kestrow
