// The locale files are the output of scripts/i18n/import_tables.py over the translators' Markdown
// tables. Running it again must give the committed files byte for byte: from files that hold only
// the texts written by hand, and over the committed files themselves.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "support/shipped_tables.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

fs::path repository() {
  return fs::path(kestrow::builtResourcesDir()).parent_path().parent_path();
}

// The folder of the translators' tables (KESTROW_TRANSLATOR_TABLES); they live outside the repository.
std::optional<fs::path> translatorTables() {
  if (const char* dir = std::getenv("KESTROW_TRANSLATOR_TABLES"); dir && *dir) return fs::path(dir);
  return std::nullopt;
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

int runImporter(const fs::path& tables, const fs::path& out, const std::string& extra) {
  const std::string command = "python3 " + quoted(repository() / "scripts" / "i18n" / "import_tables.py") +
                              " " + quoted(tables) + " --out " + quoted(out) + " " + extra + " >/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The keys that no table gives: the language's name, the browser page's number, the account texts
// and the supplement and report-dialog texts written by hand.
nlohmann::ordered_json handWritten(const nlohmann::ordered_json& file) {
  static const std::set<std::string> fromTables{"code_error", "files_to_be_send", "msg_no_data", "upgrade",
                                                "has_select"};
  nlohmann::ordered_json kept;
  kept["locale"] = file.at("locale");
  kept["web"]["language"] = file.at("web").at("language");
  for (const char* section : {"account", "report_dialog"}) kept[section] = file.at(section);
  for (const auto& [key, text] : file.at("supplement").items()) {
    if (!fromTables.count(key)) kept["supplement"][key] = text;
  }
  return kept;
}

class TableImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto tables = translatorTables();
    if (!tables) GTEST_SKIP() << "the translators' tables are not here; set KESTROW_TRANSLATOR_TABLES";
    _tables = *tables;
    _out = fs::temp_directory_path() / ("kestrow-table-import-" + std::to_string(::getpid()));
    fs::remove_all(_out);
    fs::create_directories(_out);
  }
  void TearDown() override {
    if (!_out.empty()) fs::remove_all(_out);
  }

  fs::path _tables;
  fs::path _out;
};

TEST_F(TableImportTest, importing_into_the_hand_written_texts_gives_the_committed_files) {
  const std::vector<std::string> locales{"ar", "pt-BR"};
  for (const auto& tag : locales) {
    const auto committed =
        nlohmann::ordered_json::parse(readFile(i18ntest::tablesDirectory() / (tag + ".json")));
    std::ofstream(_out / (tag + ".json")) << handWritten(committed).dump(2);
  }
  ASSERT_EQ(runImporter(_tables, _out, "--locale ar --locale pt-BR"), 0);
  for (const auto& tag : locales) {
    EXPECT_EQ(readFile(_out / (tag + ".json")), readFile(i18ntest::tablesDirectory() / (tag + ".json")))
        << tag;
  }
}

TEST_F(TableImportTest, the_committed_files_are_what_the_importer_writes) {
  EXPECT_EQ(runImporter(_tables, i18ntest::tablesDirectory(), "--check"), 0);
}

}  // namespace
}  // namespace kestrow
