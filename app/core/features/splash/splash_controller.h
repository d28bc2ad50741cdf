#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>

#include "core/runtime/clock.h"
#include "core/runtime/route_id.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// The stored consent to the user agreement and privacy policy ("isAgreePrivacy").
class ConsentStore {
 public:
  virtual ~ConsentStore() = default;
  virtual bool isAgreed() const = 0;
  // Completes only after the value is written.
  virtual void setAgreed() = 0;
};

// The splash page's start routine: the consent gate, the configuration step (the maker's services,
// the initial synchronised state and the discovery workers), then the home page.
class SplashController {
 public:
  static constexpr RouteId agreementDialog{"AgreementDialog"};
  static constexpr RouteId agreementEnsureDialog{"AgreementEnsureDialog"};

  // How long a start with consent given before shows the splash page.
  static constexpr std::chrono::milliseconds pause{1000};

  SplashController(UiPort& ui, ConsentStore& consent,
                   std::function<boost::asio::awaitable<void>()> initConfig,
                   const Clock& clock = Clock::system())
      : _ui(ui), _consent(consent), _initConfig(std::move(initConfig)), _clock(clock) {}

  // Runs the whole routine on the calling executor. Declining for good quits the application. A start
  // without a window (`shown` false) has no splash page to show for the pause, and goes on at once.
  boost::asio::awaitable<void> run(bool shown = true);
  // True once the user agreed (now or at an earlier start).
  boost::asio::awaitable<bool> showAgreementDialog();

 private:
  UiPort& _ui;
  ConsentStore& _consent;
  std::function<boost::asio::awaitable<void>()> _initConfig;
  const Clock& _clock;
};

}  // namespace kestrow
