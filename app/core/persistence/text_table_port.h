#pragma once

#include <string>
#include <vector>

namespace kestrow {

// What persistence needs of the text tables: the alias word lists of the current locale, and the
// switch between a stored locale and the device locale. Implemented over the text-table runtime; a
// fixture in tests.
class TextTablePort {
 public:
  virtual ~TextTablePort() = default;

  virtual std::vector<std::string> aliasAdjectives() const = 0;
  virtual std::vector<std::string> aliasFruits() const = 0;
  // The locale's way of joining the two words ("Blue Kiwi", "蓝色的猕猴桃").
  virtual std::string aliasCombination(const std::string& adjective, const std::string& fruit) const = 0;

  virtual void useDeviceLocale() = 0;
  virtual void setLocaleRaw(const std::string& tag) = 0;
};

}  // namespace kestrow
