#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>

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

  SplashController(UiPort& ui, ConsentStore& consent,
                   std::function<boost::asio::awaitable<void>()> initConfig)
      : _ui(ui), _consent(consent), _initConfig(std::move(initConfig)) {}

  // Runs the whole routine on the calling executor. Declining for good quits the application.
  boost::asio::awaitable<void> run();
  // True once the user agreed (now or at an earlier start).
  boost::asio::awaitable<bool> showAgreementDialog();

 private:
  UiPort& _ui;
  ConsentStore& _consent;
  std::function<boost::asio::awaitable<void>()> _initConfig;
};

}  // namespace kestrow
