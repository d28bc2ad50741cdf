/*
 * Shows the logged-in state from a state mirror of the account controller, relays the mirror's
 * changes as changed(), and sends sign-in and sign-out through the navigator.
 */
#include "pages/account/account_area/account_area_view_model.h"
#include "bridge/route_name.h"

#include <QPointer>

#include "bridge/navigator.h"
#include "core/features/account/account_routes.h"

namespace kestrow {
namespace {}  // namespace

AccountAreaViewModel::AccountAreaViewModel(CoreLoop& loop, AccountController& account, Navigator* navigator,
                                           QObject* parent)
    : QObject(parent), _loop(loop), _account(account), _navigator(navigator), _mirror(loop, account) {
  connect(&_mirror, &StateMirrorBase::changed, this, &AccountAreaViewModel::changed);
}

QString AccountAreaViewModel::displayName() const {
  const auto& user = _mirror.state()->userInfo;
  if (!user) return {};
  // Example: an empty nick name with user name "abc" shows "abc"; no user info, or all three
  // empty, gives an empty string.
  for (const auto* text : {&user->nickName, &user->userName, &user->mobile}) {
    if (!text->empty()) return QString::fromStdString(*text);
  }
  return {};
}

void AccountAreaViewModel::login() {
  if (_navigator) _navigator->push(routeName(accountRoutes::loginPhonePage));
}

void AccountAreaViewModel::logout() {
  if (!_navigator) return;
  QPointer<AccountAreaViewModel> self(this);
  _navigator->showDialog(routeName(accountRoutes::logoffDialog), {}, [self](const QVariant& answer) {
    // Only a confirmation while the screen is still shown logs out.
    if (!self || answer != QVariant(true)) return;
    // Clearing the user info is posted to the core loop rather than called from the GUI thread.
    self->_loop.post([&account = self->_account] { account.updateUserInfo(std::nullopt); });
  });
}

}  // namespace kestrow
