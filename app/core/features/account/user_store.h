#pragma once

#include <optional>

#include "core/persistence/user_info_bean.h"

namespace kestrow {

// Where the logged-in user survives a restart. The record, with its access token, never reaches the
// plain preference file (see PersistenceService::setUserInfo). Core loop only.
class UserStore {
 public:
  virtual ~UserStore() = default;
  // None when nobody is stored; throws when the stored text is not a user record.
  virtual std::optional<UserInfoBean> load() const = 0;
  // None removes the stored user. Throws when the store cannot be written.
  virtual void save(const std::optional<UserInfoBean>& user) = 0;
};

}  // namespace kestrow
