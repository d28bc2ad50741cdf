/*
 * Assembles accounts and log-in from its dependencies: a user store over the persistence layer,
 * the account controller over that store, and the platform log-in SDKs. Each SDK the options leave
 * empty is replaced by an Unavailable* object. Every flow it creates gets a freshly built
 * LoginDeps bundle pointing back at the UI, API, locale settings and this controller, so all flows
 * share one controller. The one-click helper is built once here with its own bundle, and start is
 * meant to run after consent.
 */
#include "core/composition/account_feature.h"

#include "core/features/account/login_ports.h"
#include "core/i18n/app_locale.h"
#include "core/util/url.h"

namespace kestrow {

// Members are built in declaration order, so _deps is moved in first and every later initializer
// reads from it. _oneClick comes last because loginDeps() needs _controller and _oneClickSdk
// already built.
AccountFeature::AccountFeature(AccountFeatureDeps deps)
    : _deps(std::move(deps)),
      _userStore(*_deps.store.persistence),
      _controller(AccountControllerDeps{.store = _userStore,
                                        .api = _deps.api,
                                        .ui = _deps.ui,
                                        .isNetConnected = _deps.options.isNetConnected,
                                        .io = _deps.io}),
      _wechat(_deps.options.wechat ? _deps.options.wechat : std::make_shared<UnavailableWeChatSdk>()),
      _apple(_deps.options.apple ? _deps.options.apple : std::make_shared<UnavailableAppleSignIn>()),
      _oneClickSdk(_deps.options.oneClick ? _deps.options.oneClick
                                          : std::make_shared<UnavailableOneClickSdk>()),
      _oneClick(std::make_shared<OneClickLoginUtils>(loginDeps(), *_oneClickSdk)) {}

LoginDeps AccountFeature::loginDeps() {
  const auto& options = _deps.options;
  // Translations and the locale are read at each call rather than when the bundle is built, so a
  // language change reaches flows that already exist. The document lambdas copy the four addresses
  // and return the Chinese variant when passed true.
  return LoginDeps{
      .ui = _deps.ui,
      .api = _deps.api,
      .account = _controller,
      .texts = [&locales = _deps.locales](
                   std::string_view key) { return std::string(locales.currentTranslations()->text(key)); },
      .isNetConnected = options.isNetConnected,
      .isLocalChina = [&locales = _deps.locales] { return languageCode(locales.currentLocale()) == "zh"; },
      .documents =
          AccountDocuments{.userAgreement = [zh = options.userAgreementZh, intl = options.userAgreementIntl](
                                                bool china) { return china ? zh : intl; },
                           .privacyPolicy = [zh = options.privacyPolicyZh, intl = options.privacyPolicyIntl](
                                                bool china) { return china ? zh : intl; }},
      .clock = _deps.clock,
      .io = _deps.io};
}

void AccountFeature::start() {
  _controller.onInit();
  _controller.startRefresh();
}

std::shared_ptr<LoginPageFlow> AccountFeature::createLoginPage(bool closesPhonePage) {
  return std::make_shared<LoginPageFlow>(loginDeps(), *_wechat, *_apple, closesPhonePage);
}

std::shared_ptr<LoginPhoneFlow> AccountFeature::createLoginPhonePage() {
  return std::make_shared<LoginPhoneFlow>(loginDeps());
}

std::shared_ptr<WebLoginFlow> AccountFeature::createWebLogin() {
  return std::make_shared<WebLoginFlow>(loginDeps(), LoginSuccessAddress(_deps.options.webLoginSuccess));
}

WebPageHostLock AccountFeature::hostLock(const std::string& pageUrl) const {
  // The configuration names the customer-service site by its scheme and host; the lock wants the host.
  const auto& site = _deps.options.customerServiceHost;
  // A site that parses yields its host. A bare host name that does not parse is passed to the lock
  // unchanged.
  const auto url = Url::parse(site);
  return WebPageHostLock(url ? url->host : site, pageUrl);
}

void AccountFeature::openConsentSheetDocument(int which) {
  kestrow::openConsentSheetDocument(loginDeps(), which);
}

}  // namespace kestrow
