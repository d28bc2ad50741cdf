// Every text key that the code names must exist in the English table, so a typo in a key path fails
// the build's tests instead of showing a raw key on screen.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "core/runtime/build_info.h"
#include "support/shipped_tables.h"

namespace kestrow {
namespace {

TEST(KeyUsage, every_text_key_named_in_the_code_exists_in_english) {
  const auto& english = *i18ntest::shippedTables().at(AppLocale::en);
  // C++: table.text("a.b"), ->plural("a.b", n), .list("a.b"); QML: Tr.t("a.b"), qsTr("a.b").
  const std::regex use(
      R"re((?:(?:\.|->)(?:text|plural|list|t|tr)|\bqsTr)\(\s*"([A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)+)")re");
  const auto root = std::filesystem::path(builtResourcesDir()).parent_path();
  int uses = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const auto extension = item.path().extension();
    if (!item.is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".qml"))
      continue;
    std::ifstream in(item.path());
    std::stringstream content;
    content << in.rdbuf();
    const std::string source = content.str();
    for (std::sregex_iterator it(source.begin(), source.end(), use), end; it != end; ++it) {
      ++uses;
      EXPECT_NE(english.find((*it)[1].str()), nullptr)
          << item.path().lexically_relative(root).string() << " uses unknown text key " << (*it)[1];
    }
  }
  // The screens do name keys; finding none would mean the pattern no longer sees them.
  EXPECT_GT(uses, 0);
}

}  // namespace
}  // namespace kestrow
