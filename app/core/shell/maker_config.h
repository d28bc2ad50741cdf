#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrow {

class MakerConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The maker's identifiers and hosts. They live in one file among the application's resources so
// that a rebranded or staging build changes data, not code.
struct MakerConfig {
  static constexpr std::size_t maxFileBytes = 64 * 1024;
  static constexpr const char* fileName = "maker_config.json";

  std::string channelName;  // digits only
  std::string platform;
  std::string packageName;  // the application identifier (also the autostart entry's name)
  std::string appName;
  std::int64_t productId = 0;
  // Whole addresses of the policy pages, Chinese and international variants.
  std::string userAgreementZh;
  std::string userAgreementIntl;
  std::string privacyPolicyZh;
  std::string privacyPolicyIntl;
  // Scheme and host ("https://host[:port]"), no path.
  std::string staticContentHost;
  std::string customerServiceHost;
  std::string backendHost;
  std::string actionReportHost;
  // Where the update check sends the user; by default "/download" on the static content host.
  std::string downloadPage;
  // The web log-in's success page (whole address, no query): the maker's log-in page navigates there
  // with the user's code and token. By default "/loginSuccess.html" on the account service's host.
  std::string webLoginSuccess;

  // Throws MakerConfigError naming `origin` and the first problem found.
  static MakerConfig parse(std::string_view json, std::string_view origin = MakerConfig::fileName);
  static MakerConfig load(const std::filesystem::path& file);
  // $KESTROW_MAKER_CONFIG when set (a stand-in of the services, see scripts/run.sh), else the file
  // among the resources of this build.
  static std::filesystem::path defaultPath();
};

}  // namespace kestrow
