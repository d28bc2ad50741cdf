/*
 * Checks loading and validating the maker configuration file and the values derived from it.
 * MakerConfig reads the JSON and throws MakerConfigError naming the bad key and the file. Configs
 * wraps a loaded config, is given a device id and a version through init, and builds identity
 * values and web page addresses from both. readSystemGuid turns a machine id file and a package
 * name into a per-package id.
 */
#include "core/shell/configs.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>

namespace kestrow {
namespace {

// Reads the file shipped at the default path, so these tests depend on that file being present and
// valid.
MakerConfig shippedConfig() {
  return MakerConfig::load(MakerConfig::defaultPath());
}

TEST(Configs, the_shipped_configuration_file_reads) {
  const auto config = shippedConfig();
  EXPECT_EQ(config.channelName, "292027");
  EXPECT_EQ(config.productId, 2000);
  EXPECT_FALSE(config.packageName.empty());
  EXPECT_EQ(config.webLoginSuccess, config.backendHost + "/loginSuccess.html");
}

TEST(Configs, a_broken_configuration_file_names_its_problem) {
  struct Case {
    std::string json;
    const char* problem;
  };
  // This object has no webLoginSuccess key and still parses, so that key is optional.
  auto valid = nlohmann::json::parse(R"({"channelName":"1","platform":"P","packageName":"a.b","appName":"A",
    "productId":1,"userAgreementZh":"https://a/x","userAgreementIntl":"https://a/y","privacyPolicyZh":"https://a/z",
    "privacyPolicyIntl":"https://a/w","staticContentHost":"https://s","customerServiceHost":"https://c",
    "backendHost":"https://b","actionReportHost":"https://r"})");
  EXPECT_NO_THROW(MakerConfig::parse(valid.dump()));
  // Copies the valid object with one key replaced, so each case breaks exactly one rule.
  auto with = [&](const char* key, nlohmann::json value) {
    auto copy = valid;
    copy[key] = std::move(value);
    return copy.dump();
  };
  for (const auto& c : {
           Case{"{", "parse error"},
           Case{"[]", "one JSON object"},
           Case{with("channelName", "29a"), "channelName"},
           Case{with("productId", "2000"), "productId"},
           Case{with("staticContentHost", "https://s/path"), "staticContentHost"},
           Case{with("backendHost", "ftp://b"), "backendHost"},
           Case{with("webLoginSuccess", "javascript:alert(1)"), "webLoginSuccess"},
           Case{with("packageName", "../x"), "packageName"},
           Case{with("appName", ""), "appName"},
       }) {
    // Each broken text must throw MakerConfigError whose message names both the problem and the
    // file name passed in. Parsing without a throw is recorded as a failure.
    try {
      MakerConfig::parse(c.json, "test.json");
      ADD_FAILURE() << c.json;
    } catch (const MakerConfigError& e) {
      EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("test.json"), std::string::npos) << e.what();
    }
  }
}

TEST(Configs, identity_values_come_from_the_file_and_the_device) {
  Configs configs(shippedConfig());
  configs.init("GUID-1", "1.10.2");
  EXPECT_EQ(configs.channelId(), 292027);
  // The version parts are joined as digits, so 1, 10 and 2 give 1102.
  EXPECT_EQ(configs.versionCode(), 1102);
  EXPECT_EQ(configs.deviceId(), "GUID-1");
  // init without a device id throws.
  EXPECT_THROW(configs.init(std::nullopt, "1.0.0"), std::runtime_error);
}

TEST(Configs, only_chinese_tables_count_as_china) {
  EXPECT_TRUE(Configs::isLocalChina("zh"));
  EXPECT_FALSE(Configs::isLocalChina("en"));
  EXPECT_FALSE(Configs::isLocalChina(""));
}

TEST(Configs, web_page_addresses_are_built_once_with_their_fixed_keys) {
  auto config = shippedConfig();
  config.staticContentHost = "https://static.test";
  config.customerServiceHost = "https://kf.test";
  Configs configs(config);
  // Version 1.2.3 appears as 123 in the feedback address but unchanged in the customer service
  // address.
  configs.init("G-1", "1.2.3");
  EXPECT_EQ(configs.urlFeedbook(false, std::nullopt),
            "https://static.test/common/User_feedback_abroad.html?ProductId=2000");
  const auto zh = configs.urlFeedbook(true, std::nullopt);
  EXPECT_EQ(zh,
            "https://static.test/common/User_feedback.html?ProductId=2000&Version=123&Imei=G-1&UserCode=null"
            "&DeviceId=G-1&ChannelId=292027&MobileBrand=" +
                config.platform);
  // The user who logs in later does not change the address of this run.
  EXPECT_EQ(configs.urlFeedbookZh(std::string("U7")), zh);
  // The brand is percent-encoded, so the blank becomes %20 and the ampersand becomes %26.
  EXPECT_EQ(configs.urlKf(std::string("Linux PC&x")),
            "https://kf.test/"
            "kefu2?ProductId=2000&Version=1.2.3&Imei=G-1&UniqueId=G-1&AndroidId=G-1&channelid=292027"
            "&mobilebrand=Linux%20PC%26x");
  EXPECT_NE(configs.urlYhxy(true), configs.urlYhxy(false));
  EXPECT_NE(configs.urlYszc(true), configs.urlYszc(false));
}

TEST(Configs, the_machine_id_never_leaves_as_it_is) {
  const auto file =
      std::filesystem::temp_directory_path() / ("kestrow_machine_id_" + std::to_string(::getpid()));
  std::ofstream(file) << "0123456789abcdef0123456789abcdef\n";
  const auto a = readSystemGuid("com.one", file);
  const auto b = readSystemGuid("com.two", file);
  ASSERT_TRUE(a && b);
  // The id is uppercase hex in the shape of a version 4 UUID.
  EXPECT_TRUE(
      std::regex_match(*a, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << *a;
  // The package name enters the derivation, so two packages on one machine get different ids.
  EXPECT_NE(*a, *b);
  EXPECT_EQ(readSystemGuid("com.one", file), a);  // stable across runs
  std::ofstream(file) << "short\n";
  // Content that is too short, or a missing file, gives no id.
  EXPECT_FALSE(readSystemGuid("com.one", file));
  std::filesystem::remove(file);
  EXPECT_FALSE(readSystemGuid("com.one", file));
}

}  // namespace
}  // namespace kestrow
