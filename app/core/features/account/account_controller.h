#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <optional>

#include "core/features/account/account_api.h"
#include "core/features/account/user_store.h"
#include "core/maker/current_user_source.h"
#include "core/persistence/user_info_bean.h"
#include "core/runtime/notifier.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// The one logged-in user of the process, or none.
struct AccountState {
  bool isLogin = false;
  std::optional<UserInfoBean> userInfo;

  bool operator==(const AccountState&) const = default;
};

struct AccountControllerDeps {
  UserStore& store;
  AccountApi& api;
  UiPort& ui;
  std::function<bool()> isNetConnected;
  // Where refreshes started without waiting run (the core loop).
  boost::asio::any_io_executor io;
};

// Holds the logged-in user for the whole process, keeps it in the user store so that it survives a
// restart, and checks with the account service that the stored session still holds. Core loop only.
class AccountController : public Notifier<AccountState>, public CurrentUserSource {
 public:
  explicit AccountController(AccountControllerDeps deps);

  // Reads the stored user. A stored record that cannot be read leaves the controller logged out and
  // the stored text as it is.
  void onInit();
  // The only way in and out of the logged-in state: a user logs in, none logs out. The state changes
  // at once; the store is written on the way (a failed write is logged, the state stays). Nothing is
  // sent to the service.
  void updateUserInfo(std::optional<UserInfoBean> user);
  // Checks the held session with the service. Only a refusal by the service ends it: then the person
  // is told (LoginErrorDialog), logged out, and offered the web log-in page. A service that cannot be
  // reached, or no network, keeps the session. A refusal that arrives after the held user changed (a
  // log-in while the check ran) concerns the old session and changes nothing.
  boost::asio::awaitable<void> refreshSession();
  // The same without waiting.
  void startRefresh();

  // The user the backend client sends with its requests (on the core loop).
  std::optional<UserInfoBean> currentUser() const override { return state()->userInfo; }

 private:
  AccountControllerDeps _deps;
};

}  // namespace kestrow
