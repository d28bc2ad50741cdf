/*
 * Loads and validates the maker configuration. load reads at most one byte past the size limit,
 * and parse rejects oversize input, reads bounded JSON and checks the fields in a fixed order. The
 * first failing field throws MakerConfigError naming origin. The helpers build on one another:
 * text requires a non-empty string, address adds an http(s) prefix, host also forbids a path,
 * query or fragment, and serviceHost allows plain http only to loopback names. downloadPage and
 * webLoginSuccess are optional; when absent they are derived from hosts that have already been
 * validated.
 */
#include "core/shell/maker_config.h"

#include "core/runtime/resources.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/model/bounded_json.h"
#include "core/runtime/resources.h"

namespace kestrow {
namespace {

[[noreturn]] void fail(std::string_view origin, std::string_view what) {
  throw MakerConfigError(fmt::format("{}: {}", origin, what));
}

// A missing key, a non-string value and an empty string all fail with the same message.
std::string text(const Json& root, const char* key, std::string_view origin) {
  const auto it = root.find(key);
  if (it == root.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    fail(origin, fmt::format("\"{}\" must be a non-empty text", key));
  }
  return it->get<std::string>();
}

bool isWebAddress(std::string_view value) {
  return value.starts_with("https://") || value.starts_with("http://");
}

std::string address(const Json& root, const char* key, std::string_view origin) {
  auto value = text(root, key, origin);
  if (!isWebAddress(value)) fail(origin, fmt::format("\"{}\" must be an http or https address", key));
  return value;
}

std::string host(const Json& root, const char* key, std::string_view origin) {
  auto value = address(root, key, origin);
  const auto rest = std::string_view(value).substr(value.find("//") + 2);
  if (rest.empty() || rest.find_first_of("/?#") != std::string_view::npos) {
    fail(origin, fmt::format("\"{}\" must be a scheme and host without a path", key));
  }
  return value;
}

// The services carry the user's requests: plain http only to a stand-in on this machine.
std::string serviceHost(const Json& root, const char* key, std::string_view origin) {
  auto value = host(root, key, origin);
  if (value.starts_with("http://")) {
    const auto rest = std::string_view(value).substr(7);
    const auto name = rest.substr(0, rest.starts_with("[") ? rest.find(']') + 1 : rest.find(':'));
    if (name != "localhost" && name != "[::1]" && !name.starts_with("127.")) {
      fail(origin, fmt::format("\"{}\" must be https (plain http only to this machine)", key));
    }
  }
  return value;
}

}  // namespace

// The size is checked before any parsing. The JSON reader's error text is rethrown with origin.
// Because the fields are checked in this fixed order, the first bad field in this order is the one
// reported.
MakerConfig MakerConfig::parse(std::string_view json, std::string_view origin) {
  if (json.size() > maxFileBytes) fail(origin, "the file is too large");
  Json root;
  try {
    root = readBoundedJson(json);
  } catch (const JsonReadError& e) {
    fail(origin, e.what());
  }
  if (!root.is_object()) fail(origin, "the file must hold one JSON object");

  MakerConfig config;
  config.channelName = text(root, "channelName", origin);
  // At most 18 digits always fits in int64, which Configs::channelId relies on when it calls
  // stoll. An empty value has already been refused by text.
  if (config.channelName.size() > 18 ||
      config.channelName.find_first_not_of("0123456789") != std::string::npos) {
    fail(origin, "\"channelName\" must be a number of at most 18 digits");
  }
  config.platform = text(root, "platform", origin);
  config.packageName = text(root, "packageName", origin);
  if (config.packageName.find_first_of("/\\ ") != std::string::npos) {
    fail(origin, "\"packageName\" must not hold slashes or blanks");
  }
  config.appName = text(root, "appName", origin);
  const auto product = root.find("productId");
  if (product == root.end() || !product->is_number_integer())
    fail(origin, "\"productId\" must be an integer");
  config.productId = product->get<std::int64_t>();
  config.userAgreementZh = address(root, "userAgreementZh", origin);
  config.userAgreementIntl = address(root, "userAgreementIntl", origin);
  config.privacyPolicyZh = address(root, "privacyPolicyZh", origin);
  config.privacyPolicyIntl = address(root, "privacyPolicyIntl", origin);
  config.staticContentHost = host(root, "staticContentHost", origin);
  config.customerServiceHost = host(root, "customerServiceHost", origin);
  config.backendHost = serviceHost(root, "backendHost", origin);
  config.actionReportHost = serviceHost(root, "actionReportHost", origin);
  config.downloadPage = root.contains("downloadPage") ? address(root, "downloadPage", origin)
                                                      : config.staticContentHost + "/download";
  config.webLoginSuccess = root.contains("webLoginSuccess") ? address(root, "webLoginSuccess", origin)
                                                            : config.backendHost + "/loginSuccess.html";
  return config;
}

// The buffer holds maxFileBytes + 1 bytes, so an oversize file keeps one extra byte and parse
// rejects it instead of reading a truncated file.
MakerConfig MakerConfig::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) fail(file.string(), "cannot be read");
  std::string content;
  content.resize(maxFileBytes + 1);
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<std::size_t>(in.gcount()));
  return parse(content, file.string());
}

std::filesystem::path MakerConfig::defaultPath() {
  // An empty variable counts as unset.
  if (const char* file = std::getenv("KESTROW_MAKER_CONFIG"); file && *file) return file;
  return resourcesDir() / fileName;
}

}  // namespace kestrow
