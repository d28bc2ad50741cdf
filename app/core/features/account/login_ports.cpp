/*
 * Opens the two policy documents in the in-app web page. openAccountDocument picks the title and
 * address from `which` and the current interface language; openConsentSheetDocument first refuses
 * with a toast when offline.
 */
#include "core/features/account/login_ports.h"

#include "core/features/account/account_routes.h"

namespace kestrow {

void openAccountDocument(const LoginDeps& deps, int which) {
  const bool china = deps.isLocalChina();
  WebViewKfPageArgs args;
  // Any value other than 0, including out-of-range ones, opens the privacy policy.
  if (which == 0) {
    args = {deps.texts("settingsTab.other.userAgreement"), deps.documents.userAgreement(china)};
  } else {
    args = {deps.texts("settingsTab.other.privacyPolicy"), deps.documents.privacyPolicy(china)};
  }
  pushPage(deps.ui, accountRoutes::webViewKfPage, args);
}

}  // namespace kestrow

namespace kestrow {

void openConsentSheetDocument(const LoginDeps& deps, int which) {
  if (!deps.isNetConnected()) {
    deps.ui.showToast(deps.texts("supplement.noNet"));
    return;
  }
  openAccountDocument(deps, which);
}

}  // namespace kestrow
