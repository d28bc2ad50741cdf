#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <functional>
#include <memory>
#include <string>

#include "core/composition/store_feature.h"
#include "core/features/account/account_api.h"
#include "core/features/account/account_controller.h"
#include "core/features/account/login_page_flow.h"
#include "core/features/account/login_phone_flow.h"
#include "core/features/account/one_click_login_utils.h"
#include "core/features/account/persistence_user_store.h"
#include "core/features/account/web_login_flow.h"
#include "core/features/account/web_page_host_lock.h"
#include "core/i18n/locale_settings.h"
#include "core/runtime/clock.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// Where the app differs from tests: the maker's addresses and the platform's log-in services.
struct AccountOptions {
  // The whole https address of the web log-in's success page.
  std::string webLoginSuccess;
  // The customer-service site ("https://host" or a bare host name), which the in-app web page keeps
  // the person on.
  std::string customerServiceHost;
  // The policy documents: Chinese and abroad variants.
  std::string userAgreementZh;
  std::string userAgreementIntl;
  std::string privacyPolicyZh;
  std::string privacyPolicyIntl;
  // Whether any network is up. A core without a desktop takes it as up; the service's own answer
  // says otherwise.
  std::function<bool()> isNetConnected = [] { return true; };
  // The platforms' SDKs; none: the desktop's, which do not exist (every call fails and is logged).
  std::shared_ptr<WeChatSdk> wechat;
  std::shared_ptr<AppleSignIn> apple;
  std::shared_ptr<OneClickSdk> oneClick;
};

struct AccountFeatureDeps {
  boost::asio::any_io_executor io;
  UiPort& ui;
  StoreFeature& store;
  LocaleSettings& locales;
  AccountApi& api;
  const Clock& clock = Clock::system();
  AccountOptions options = {};
};

// Accounts and log-in: the account controller with its stored user, the log-in screens' flows, the
// one-click log-in and the in-app web page's host rule. Built once; everything runs on the core loop
// except the `create*` functions, which only build objects and may run on any thread.
class AccountFeature {
 public:
  explicit AccountFeature(AccountFeatureDeps deps);
  AccountFeature(const AccountFeature&) = delete;
  AccountFeature& operator=(const AccountFeature&) = delete;

  AccountController& controller() { return _controller; }
  OneClickLoginUtils& oneClick() { return *_oneClick; }

  // After consent: the stored user, then the session check without waiting.
  void start();

  std::shared_ptr<LoginPageFlow> createLoginPage(bool closesPhonePage);
  std::shared_ptr<LoginPhoneFlow> createLoginPhonePage();
  std::shared_ptr<WebLoginFlow> createWebLogin();
  WebPageHostLock hostLock(const std::string& pageUrl) const;
  // The consent sheet's two links (0 the user agreement, 1 the privacy policy).
  void openConsentSheetDocument(int which);

 private:
  LoginDeps loginDeps();

  AccountFeatureDeps _deps;
  PersistenceUserStore _userStore;
  AccountController _controller;
  std::shared_ptr<WeChatSdk> _wechat;
  std::shared_ptr<AppleSignIn> _apple;
  std::shared_ptr<OneClickSdk> _oneClickSdk;
  std::shared_ptr<OneClickLoginUtils> _oneClick;
};

}  // namespace kestrow
