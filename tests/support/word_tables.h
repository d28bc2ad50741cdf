#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/persistence/text_table_port.h"

namespace kestrow::testing {

// Text tables with one adjective and one fruit, for stores that need an alias and nothing else.
class WordTables final : public TextTablePort {
 public:
  explicit WordTables(std::string adjective = "Calm", std::string fruit = "Fig")
      : _adjective(std::move(adjective)), _fruit(std::move(fruit)) {}

  std::vector<std::string> aliasAdjectives() const override { return {_adjective}; }
  std::vector<std::string> aliasFruits() const override { return {_fruit}; }
  std::string aliasCombination(const std::string& a, const std::string& f) const override {
    return a + " " + f;
  }
  void useDeviceLocale() override {}
  void setLocaleRaw(const std::string&) override {}

 private:
  std::string _adjective;
  std::string _fruit;
};

}  // namespace kestrow::testing
