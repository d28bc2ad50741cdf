#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/maker/base_api.h"
#include "core/maker/current_user_source.h"
#include "core/maker/tarnell_api.h"
#include "core/net/http/tls_credentials.h"
#include "core/runtime/core_loop.h"
#include "maker_standin.h"

namespace kestrow::testing {

// A key and a self-signed certificate issued for 127.0.0.1, usable as its own trusted root.
TlsCredentials loopbackCertificate();

class SettableUser final : public CurrentUserSource {
 public:
  std::optional<UserInfoBean> currentUser() const override {
    std::lock_guard lock(_mutex);
    return _user;
  }
  void set(std::optional<UserInfoBean> user) {
    std::lock_guard lock(_mutex);
    _user = std::move(user);
  }

 private:
  mutable std::mutex _mutex;
  std::optional<UserInfoBean> _user;
};

// What the maker's clients write to the screen and the log, kept for assertions.
struct MakerOutput {
  void toast(const std::string& text) {
    std::lock_guard lock(mutex);
    toasts.push_back(text);
  }
  void line(const std::string& text) {
    std::lock_guard lock(mutex);
    lines.push_back(text);
  }
  std::vector<std::string> allToasts() const {
    std::lock_guard lock(mutex);
    return toasts;
  }
  std::vector<std::string> allLines() const {
    std::lock_guard lock(mutex);
    return lines;
  }

  mutable std::mutex mutex;
  std::vector<std::string> toasts;
  std::vector<std::string> lines;
};

// The application's identity as the app supplies it, with the user's code from `user`.
ConfigInfo appConfigInfo(const CurrentUserSource& user);

// The backend client of the app against a stand-in, on a running core loop.
struct BackendRig {
  explicit BackendRig(standin::MakerStandin::Options standinOptions = {}, CertificateTrust trust = {});
  ~BackendRig();

  standin::MakerStandin standin;
  CoreLoop loop;
  FakeClock clock;
  std::atomic<bool> online{true};
  SettableUser user;
  MakerOutput output;
  ConfigInfoSource config;
  BaseApi base;
  TarnellApi api;
};

}  // namespace kestrow::testing
