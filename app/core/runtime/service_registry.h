#pragma once

#include <any>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace kestrow {

// Long-lived controllers found by type. The first registration of a type wins; later ones are
// ignored, so a test or the composition root can put its own instance in first.
class ServiceRegistry {
 public:
  template <class T>
  std::shared_ptr<T> add(std::shared_ptr<T> service) {
    std::lock_guard lock(_mutex);
    auto [it, inserted] = _services.try_emplace(std::type_index(typeid(T)), std::move(service));
    return std::any_cast<std::shared_ptr<T>>(it->second);
  }

  template <class T>
  std::shared_ptr<T> find() const {
    std::lock_guard lock(_mutex);
    auto it = _services.find(std::type_index(typeid(T)));
    if (it == _services.end()) return nullptr;
    return std::any_cast<std::shared_ptr<T>>(it->second);
  }

  // Like find, but a missing service is a programming error.
  template <class T>
  T& get() const {
    auto service = find<T>();
    if (!service) throw std::logic_error(std::string("Service not registered: ") + typeid(T).name());
    return *service;
  }

 private:
  mutable std::mutex _mutex;
  std::unordered_map<std::type_index, std::any> _services;
};

}  // namespace kestrow
