#pragma once

#include <optional>

#include "core/persistence/user_info_bean.h"

namespace kestrow {

// Who is logged in, as the maker's clients need it for the bearer header. The account controller is
// the one in the app.
class CurrentUserSource {
 public:
  virtual ~CurrentUserSource() = default;
  virtual std::optional<UserInfoBean> currentUser() const = 0;
};

// Nobody is ever logged in (before the account controller exists, and in tests).
class NoCurrentUser final : public CurrentUserSource {
 public:
  std::optional<UserInfoBean> currentUser() const override { return std::nullopt; }
};

}  // namespace kestrow
