#pragma once

#include "pages/page_context.h"

#include <QObject>
#include <memory>

namespace kestrow {

class AccountFeature;
class CoreLoop;
class Navigator;
class RouteTable;

// What the log-in pages need from the running app; empty members leave pages without a core (as the
// test that opens every route builds them).
struct AccountPagesDeps {
  CoreLoop* loop = nullptr;
  Navigator* navigator = nullptr;
  AccountFeature* feature = nullptr;
};

// The log-in page, the phone log-in page, the web log-in page, the in-app web page, and the account
// dialogs (session expired, sign-out confirmation, consent sheet).
void registerAccountPages(RouteTable& routes, AccountPagesDeps deps);
// What the log-in pages take from the running program: the account feature.
AccountPagesDeps accountPagesDeps(const PageContext& context);
// The same over the running program.
void registerAccountPages(RouteTable& routes, const PageContext& context);

// The account area of the settings screens; none without a core.
std::unique_ptr<QObject> createAccountArea(const AccountPagesDeps& deps);

}  // namespace kestrow
