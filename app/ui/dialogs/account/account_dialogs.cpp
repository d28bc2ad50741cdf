/*
 * Registers the account feature's three dialogs with the route table. Only the consent sheet gets
 * a view model, whose openDocument posts the request onto the core loop so that the account
 * feature handles it there.
 */
#include "dialogs/account/account_dialogs.h"
#include "bridge/route_name.h"

#include "bridge/route_table.h"
#include "core/composition/account_feature.h"
#include "core/features/account/account_routes.h"
#include "core/runtime/core_loop.h"

namespace kestrow {
namespace {}  // namespace

void ConsentSheetViewModel::openDocument(int which) {
  // The deps struct defaults both pointers to null; if either one is missing, the click does
  // nothing.
  if (!_loop || !_feature) return;
  _loop->post([feature = _feature, which] { feature->openConsentSheetDocument(which); });
}

void registerAccountDialogs(RouteTable& routes, AccountDialogsDeps deps) {
  routes.addDialog(routeName(accountRoutes::loginErrorDialog),
                   RouteTable::resource("dialogs/account/LoginErrorDialog.qml"));
  routes.addDialog(routeName(accountRoutes::logoffDialog),
                   RouteTable::resource("dialogs/account/LogoffDialog.qml"));
  routes.addDialog(routeName(accountRoutes::agreeAgreementDialog),
                   RouteTable::resource("dialogs/account/AgreeAgreementDialog.qml"),
                   [deps](const QVariantMap&) -> std::unique_ptr<QObject> {
                     // The factory ignores the route arguments; each opening gets a new view model
                     // over the same loop and feature.
                     return std::make_unique<ConsentSheetViewModel>(deps.loop, deps.feature);
                   });
}

}  // namespace kestrow
