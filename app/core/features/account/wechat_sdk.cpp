/*
 * Fallbacks for platforms without WeChat or Apple sign-in: each request logs a warning and fails.
 */
#include "core/features/account/wechat_sdk.h"

#include "core/runtime/logger.h"

namespace kestrow {

bool UnavailableWeChatSdk::sendAuth(const std::string& scope, const std::string&) {
  Logger::named("WeChatSdk")
      .warning("WeChat authorisation (" + scope + ") is not available on this platform");
  return false;
}

void UnavailableAppleSignIn::request(std::function<void(std::optional<AppleCredential>)> done) {
  Logger::named("AppleSignIn").warning("Sign in with Apple is not available on this platform");
  // done runs synchronously, before request returns to its caller.
  done(std::nullopt);
}

}  // namespace kestrow
