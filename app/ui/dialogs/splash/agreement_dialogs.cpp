/*
 * Registers the two consent dialogs by name, each bound only to its QML page, with no view model
 * factory.
 */
#include "dialogs/splash/agreement_dialogs.h"

#include "bridge/route_table.h"

namespace kestrow {

void registerAgreementDialogs(RouteTable& routes) {
  routes.addDialog("AgreementDialog", RouteTable::resource("dialogs/splash/AgreementDialog.qml"));
  routes.addDialog("AgreementEnsureDialog", RouteTable::resource("dialogs/splash/AgreementEnsureDialog.qml"));
}

}  // namespace kestrow
