#pragma once

#include "core/features/account/user_store.h"
#include "core/persistence/persistence_service.h"

namespace kestrow {

// The user kept by the persistence service, among its secrets.
class PersistenceUserStore final : public UserStore {
 public:
  explicit PersistenceUserStore(PersistenceService& persistence) : _persistence(persistence) {}
  std::optional<UserInfoBean> load() const override { return _persistence.getUserInfo(); }
  void save(const std::optional<UserInfoBean>& user) override { _persistence.setUserInfo(user); }

 private:
  PersistenceService& _persistence;
};

}  // namespace kestrow
