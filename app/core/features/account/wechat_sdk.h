#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/runtime/subscription.h"

namespace kestrow {

// One response of the WeChat SDK as the log-in page reads it.
struct WeChatResponse {
  bool isAuth = false;  // an authorisation response (the SDK answers other kinds too)
  int type = 0;
  std::optional<std::string> code;
  std::string state;
};

// The WeChat SDK's app authorisation: the request is handed over to the WeChat app, and the outcome
// arrives later at the listeners. Called on the core loop; responses are delivered there too.
class WeChatSdk {
 public:
  virtual ~WeChatSdk() = default;
  // False where no SDK exists on this platform (then requests fail and nothing ever answers).
  virtual bool available() const = 0;
  // True when the request was handed over.
  virtual bool sendAuth(const std::string& scope, const std::string& state) = 0;
  virtual Subscription listen(std::function<void(const WeChatResponse&)> listener) = 0;
};

// The desktop has no WeChat SDK: every request fails and is logged, and no response ever arrives.
class UnavailableWeChatSdk final : public WeChatSdk {
 public:
  bool available() const override { return false; }
  bool sendAuth(const std::string& scope, const std::string& state) override;
  Subscription listen(std::function<void(const WeChatResponse&)>) override { return {}; }
};

// A Sign in with Apple credential; absent names are none.
struct AppleCredential {
  std::optional<std::string> userIdentifier;
  std::optional<std::string> givenName;
  std::optional<std::string> familyName;
  std::optional<std::string> email;
  std::string authorizationCode;
  std::string identityToken;
};

// Sign in with Apple, asked for the e-mail and full-name scopes. Core loop only.
class AppleSignIn {
 public:
  virtual ~AppleSignIn() = default;
  // Answers the credential, or none when the request was cancelled or failed.
  virtual void request(std::function<void(std::optional<AppleCredential>)> done) = 0;
};

// No Apple ID service on this platform: every request fails at once (logged).
class UnavailableAppleSignIn final : public AppleSignIn {
 public:
  void request(std::function<void(std::optional<AppleCredential>)> done) override;
};

}  // namespace kestrow
