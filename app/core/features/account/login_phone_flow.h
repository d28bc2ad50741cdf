#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "core/features/account/login_ports.h"
#include "core/runtime/notifier.h"

namespace kestrow {

struct LoginPhoneState {
  bool consent = false;
  // The code-request control's label, and whether the count-down runs (the control shows grey).
  std::string codeLabel;
  bool counting = false;
  // A log-in request runs: the blocking overlay shows.
  bool busy = false;

  bool operator==(const LoginPhoneState&) const = default;
};

// The phone log-in page: a mainland mobile number, an SMS code with a 59-second count-down, the
// consent box, and the link to the other log-in methods. Core loop only; held by its page.
class LoginPhoneFlow : public Notifier<LoginPhoneState>, public std::enable_shared_from_this<LoginPhoneFlow> {
 public:
  static constexpr int countdownSeconds = 59;
  static constexpr int maxPhoneLength = 11;
  static constexpr int maxCodeLength = 6;
  static constexpr int minCodeLength = 4;

  explicit LoginPhoneFlow(LoginDeps deps);

  // Eleven characters: "1", a digit from 3 to 9, nine digits.
  static bool isValidPhoneNumber(std::string_view text);
  // The label while counting: "（59）s", or "（59）秒" in Chinese.
  static std::string countdownLabel(int seconds, bool china);

  void toggleConsent();
  // The code-request control.
  void sendCode(std::string phone);
  boost::asio::awaitable<void> runSendCode(std::string phone);
  // The sign-in button.
  void login(std::string phone, std::string code);
  boost::asio::awaitable<void> runLogin(std::string phone, std::string code);
  // The two document links: 0 the user agreement, 1 the privacy policy.
  void openDocument(int which);
  // The other log-in methods: the log-in page, which closes this page when it goes.
  void otherLogin();
  // The page went: a running count-down ends.
  void dispose();

 private:
  void startCountdown();
  boost::asio::awaitable<void> countdown(std::uint64_t run);
  std::string text(std::string_view key) const { return _deps.texts(key); }

  LoginDeps _deps;
  int _counter = countdownSeconds;
  // Each count-down has its number; a disposed page or a finished count-down stops the old one.
  std::uint64_t _countdownRun = 0;
  bool _disposed = false;
};

}  // namespace kestrow
