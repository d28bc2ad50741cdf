#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace kestrow {

// An optional value kept out of line: one pointer while empty, where a `std::optional<std::string>`
// takes 40 bytes. For the fields of records held by the thousand that are nearly always empty (a
// session's file records). Reads and assigns as `std::optional` does; copies copy the value.
template <class T>
class SparseOptional {
 public:
  using value_type = T;

  SparseOptional() = default;
  SparseOptional(std::nullopt_t) {}
  template <class U = T>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, SparseOptional> &&
           !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
           !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>) SparseOptional(U&& value)
      : _value(std::make_unique<T>(std::forward<U>(value))) {}
  SparseOptional(const std::optional<T>& value) {
    if (value) _value = std::make_unique<T>(*value);
  }
  SparseOptional(std::optional<T>&& value) {
    if (value) _value = std::make_unique<T>(std::move(*value));
  }
  SparseOptional(const SparseOptional& other)
      : _value(other._value ? std::make_unique<T>(*other._value) : nullptr) {}
  SparseOptional(SparseOptional&&) noexcept = default;
  SparseOptional& operator=(const SparseOptional& other) {
    if (this != &other) _value = other._value ? std::make_unique<T>(*other._value) : nullptr;
    return *this;
  }
  SparseOptional& operator=(SparseOptional&&) noexcept = default;

  operator std::optional<T>() const { return _value ? std::optional<T>(*_value) : std::nullopt; }

  bool has_value() const { return _value != nullptr; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *_value; }
  T& operator*() { return *_value; }
  const T* operator->() const { return _value.get(); }
  T* operator->() { return _value.get(); }
  const T& value() const {
    if (!_value) throw std::bad_optional_access();
    return *_value;
  }
  template <class U>
  T value_or(U&& fallback) const {
    return _value ? *_value : static_cast<T>(std::forward<U>(fallback));
  }
  void reset() { _value.reset(); }
  template <class... Args>
  T& emplace(Args&&... args) {
    _value = std::make_unique<T>(std::forward<Args>(args)...);
    return *_value;
  }

  friend bool operator==(const SparseOptional& a, const SparseOptional& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }
  friend bool operator==(const SparseOptional& a, std::nullopt_t) { return !a.has_value(); }
  friend bool operator==(const SparseOptional& a, const std::optional<T>& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }
  // A plain value (or one that compares with it, such as a string literal) equals a held one.
  template <class U>
  requires(!std::is_same_v<U, SparseOptional> && !std::is_same_v<U, std::nullopt_t> &&
           !std::is_same_v<U, std::optional<T>> && requires(const T& t, const U& u) { t == u; }) friend bool
  operator==(const SparseOptional& a, const U& b) {
    return a.has_value() && *a == b;
  }

 private:
  std::unique_ptr<T> _value;
};

}  // namespace kestrow
