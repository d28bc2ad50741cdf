/*
 * Holds the application's identity values and builds the maker's page addresses and a
 * per-application machine GUID. init sets the device id, version name and numeric version code
 * that the getters and URL builders read, so those calls need init to have run first. The channel
 * and host values come from the MakerConfig passed in at construction. The two cached URL builders
 * lock _mutex and keep their first result, so the arguments of later calls are ignored.
 * readSystemGuid stands alone and yields the GUID that init expects.
 */
#include "core/shell/configs.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <fstream>
#include <stdexcept>

#include <fmt/format.h>

#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& configsLog() {
  return Logger::named("Configs");
}

// Query values are percent-encoded; identifiers and digits pass unchanged.
std::string encode(std::string_view value) {
  std::string out;
  for (const unsigned char c : value) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

}  // namespace

// An absent or empty GUID throws before any field is touched, so a failed init leaves earlier
// values as they were.
void Configs::init(const std::optional<std::string>& systemGuid, std::string versionName) {
  if (!systemGuid || systemGuid->empty())
    throw std::runtime_error("The device information has no system GUID");
  _deviceId = *systemGuid;
  _versionName = std::move(versionName);
  _versionCode = versionCodeOf(_versionName);
  configsLog().info(fmt::format("设备信息：{} + {} + {} + {} + {}", _deviceId, packageName(), _versionName,
                                channelName(), _versionCode));
}

// Parsed again on every call. MakerConfig::parse allows only 1 to 18 digits, which always fits in
// int64; if that rule is not kept, stoll throws.
std::int64_t Configs::channelId() const {
  return std::stoll(_maker.channelName);
}

// Calls channelId(), so it can throw in the same way.
ConfigInfo Configs::configInfo() const {
  ConfigInfo info;
  info.productId = _maker.productId;
  info.appName = _maker.appName;
  info.packageName = packageName();
  info.versionName = _versionName;
  info.versionCode = _versionCode;
  info.channelId = channelId();
  info.channelName = channelName();
  info.deviceId = _deviceId;
  info.platform = platform();
  info.uploadInterval = analyticsUploadInterval;
  return info;
}

// Exact comparison: "zh" is true, while "ZH" or a whole tag such as "zh-CN" is false.
bool Configs::isLocalChina(std::string_view languageCode) {
  configsLog().fine(fmt::format("locale.languageCode={}", languageCode));
  return languageCode == "zh";
}

// Skips dots and appends each digit: "1.10.2" gives 1, then 11, then 110, then 1102. Any other
// character, as in "2.0-beta", gives 0. A code already above 100000000000 before the next digit
// also gives 0, which keeps code*10+9 far inside int64. An empty text gives 0.
std::int64_t Configs::versionCodeOf(std::string_view versionName) {
  std::int64_t code = 0;
  for (const char c : versionName) {
    if (c == '.') continue;
    if (c < '0' || c > '9' || code > 100'000'000'000LL) return 0;
    code = code * 10 + (c - '0');
  }
  return code;
}

std::string Configs::urlFeedbookZh(const std::optional<std::string>& userCode) {
  std::lock_guard lock(_mutex);
  // Built only on the first call, under _mutex, with that call's userCode; later calls return the
  // cached text whatever userCode they pass.
  if (!_feedbookZh) {
    _feedbookZh = fmt::format(
        "{}/common/User_feedback.html?ProductId={}&Version={}&Imei={}&UserCode={}&DeviceId={}&ChannelId={}"
        "&MobileBrand={}",
        _maker.staticContentHost, _maker.productId, _versionCode, encode(_deviceId),
        encode(userCode.value_or("null")), encode(_deviceId), channelId(), encode(platform()));
  }
  return *_feedbookZh;
}

// The international page takes only the product id. It is rebuilt on every call and needs no lock.
std::string Configs::urlFeedbook(bool china, const std::optional<std::string>& userCode) {
  if (china) return urlFeedbookZh(userCode);
  return fmt::format("{}/common/User_feedback_abroad.html?ProductId={}", _maker.staticContentHost,
                     _maker.productId);
}

std::string Configs::urlKf(const std::optional<std::string>& deviceModel) {
  std::lock_guard lock(_mutex);
  // Cached like the feedback page: the first call's device model stays in the address for all
  // later calls.
  if (!_kf) {
    const auto id = encode(_deviceId);
    _kf = fmt::format(
        "{}/kefu2?ProductId={}&Version={}&Imei={}&UniqueId={}&AndroidId={}&channelid={}&mobilebrand={}",
        _maker.customerServiceHost, _maker.productId, encode(_versionName), id, id, id, channelId(),
        encode(deviceModel.value_or("null")));
  }
  return *_kf;
}

// Reads only the first line of the file. A missing file, an empty file or any line other than
// exactly 32 hex digits gives no GUID. The line is used as the HMAC key and appId as the message.
std::optional<std::string> readSystemGuid(std::string_view appId,
                                          const std::filesystem::path& machineIdFile) {
  std::ifstream in(machineIdFile);
  std::string machineId;
  if (!in || !std::getline(in, machineId)) return std::nullopt;
  if (machineId.size() != 32 || machineId.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return std::nullopt;
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), machineId.data(), static_cast<int>(machineId.size()),
           reinterpret_cast<const unsigned char*>(appId.data()), appId.size(), digest.data(),
           &length) == nullptr) {
    return std::nullopt;
  }
  // Marked as a random (version 4) UUID, like other per-application machine identifiers.
  digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x40);
  // Keeps the low six bits of byte 8 and sets its top two bits to 10, the standard UUID variant.
  digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
  std::string hex;
  // Only the first 16 of the 32 HMAC bytes are used. Dashes before bytes 4, 6, 8 and 10 give the
  // 8-4-4-4-12 layout: 36 uppercase hex characters in all.
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) hex.push_back('-');
    hex += fmt::format("{:02X}", digest[static_cast<std::size_t>(i)]);
  }
  return hex;
}

}  // namespace kestrow
