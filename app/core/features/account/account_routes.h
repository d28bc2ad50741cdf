#pragma once

#include <string>

#include "core/model/record_mapper.h"
#include "core/model/typed_route.h"
#include "core/runtime/route_id.h"

namespace kestrow {

// The in-app web page: the title of its app bar and the address it loads.
struct WebViewKfPageArgs {
  std::string title;
  std::string url;

  bool operator==(const WebViewKfPageArgs&) const = default;
};
KESTROW_RECORD(WebViewKfPageArgs, (title, url))

// The web log-in page: the address of the maker's log-in page (may be empty when it could not be
// fetched; the page then shows an empty view).
struct LoginMacDialogArgs {
  std::string url;

  bool operator==(const LoginMacDialogArgs&) const = default;
};
KESTROW_RECORD(LoginMacDialogArgs, (url))

namespace accountRoutes {

inline constexpr RouteId loginPage{"/LoginPage"};
inline constexpr RouteId loginPhonePage{"/LoginPhonePage"};
inline constexpr TypedRoute<WebViewKfPageArgs> webViewKfPage{RouteId{"/WebViewKfPage"}};
// Over the whole window; a page, although its name says dialog.
inline constexpr TypedRoute<LoginMacDialogArgs> loginMacDialog{RouteId{"LoginMacDialog"}};
// Answer true for the sign-in button, null otherwise.
inline constexpr RouteId loginErrorDialog{"LoginErrorDialog"};
// Answer true for the confirmation, null otherwise.
inline constexpr RouteId logoffDialog{"LogoffDialog"};
// Answer true for the confirmation, null when closed otherwise (a tap outside).
inline constexpr RouteId agreeAgreementDialog{"AgreeAgreementDialog"};

}  // namespace accountRoutes
}  // namespace kestrow
