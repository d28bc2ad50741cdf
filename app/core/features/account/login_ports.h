#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <functional>
#include <string>

#include "core/features/account/account_api.h"
#include "core/runtime/clock.h"
#include "core/runtime/ui_port.h"
#include "core/util/text_source.h"

namespace kestrow {

class AccountController;

// The two policy documents; each has a Chinese and an abroad address.
struct AccountDocuments {
  std::function<std::string(bool china)> userAgreement;
  std::function<std::string(bool china)> privacyPolicy;
};

// What every log-in screen is built from. All are required.
struct LoginDeps {
  UiPort& ui;
  AccountApi& api;
  AccountController& account;
  TextSource texts;
  std::function<bool()> isNetConnected;
  // Whether the interface speaks Chinese now (the document variant, the count-down's unit).
  std::function<bool()> isLocalChina;
  AccountDocuments documents;
  const Clock& clock;
  boost::asio::any_io_executor io;
};

}  // namespace kestrow

namespace kestrow {

// Opens one of the two documents in the in-app web page: 0 the user agreement, 1 the privacy policy.
// The variant follows the interface language at the moment of the tap.
void openAccountDocument(const LoginDeps& deps, int which);

}  // namespace kestrow

namespace kestrow {

// The consent sheet's links: offline they only say so, online they open the document in the app.
void openConsentSheetDocument(const LoginDeps& deps, int which);

}  // namespace kestrow
