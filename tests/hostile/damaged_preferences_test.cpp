#include <fstream>

#include "hostile_fixture.h"

namespace kestrow::hostile {
namespace {

// The store's file cut off, as a full disk or a power cut on a file system without ordered writes
// leaves it, or grown past what the reader takes.
struct Damage {
  std::string name;
  std::function<std::string(const std::string&)> apply;
};

// The receive PIN is not in this file (it lives in the credential store, which the test receiver keeps
// in memory): quick save stands for the settings the file holds.
TEST_F(HostileTest, damaged_preference_file_keeps_quick_save) {
  const std::vector<Damage> damages{
      {"cut off after 40 bytes", [](const std::string& text) { return text.substr(0, 40); }},
      {"cut off at half", [](const std::string& text) { return text.substr(0, text.size() / 2); }},
      {"emptied (0 bytes)", [](const std::string&) { return std::string(); }},
      {"a member deeper than the reader takes",
       [](const std::string& text) {
         return "{\"kestrow.deep\":" + std::string(100'000, '[') + std::string(100'000, ']') + "," +
                text.substr(1);
       }},
  };
  const std::vector<std::string> setOnce{"--quick-save"};
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    receiver.reset();
    std::error_code ec;
    fs::remove_all(home(), ec);
    // Two runs with the person's settings, as a used installation has had.
    start(setOnce);
    receiver->stop();
    start(setOnce);
    receiver->stop();
    const auto file = home() / "config" / "preferences.json";
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_NE(text.find("ls_quick_save"), std::string::npos) << text;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damage.apply(text);

    start({"--stored-settings"});
    const AcceptedOffer accepted = offerAccepted(honestDevice, {{"a", "a.txt", 3}});
    EXPECT_FALSE(accepted.sessionId.empty()) << "quick save still answers";
    EXPECT_TRUE(receiver->alive());
  }
}

}  // namespace
}  // namespace kestrow::hostile
