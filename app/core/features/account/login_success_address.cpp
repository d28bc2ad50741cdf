/*
 * Recognises the web log-in's success page. The constructor parses the configured address once and
 * keeps its scheme, lower-cased host, port and path. match() compares each later address against
 * these, then reads "usercode" and "token" from its query.
 */
#include "core/features/account/login_success_address.h"

#include <algorithm>
#include <cctype>

#include "core/util/url.h"

namespace kestrow {
namespace {

std::string lowerAddressHost(std::string text) {
  // Each byte goes through unsigned char, so bytes above 127 reach std::tolower as non-negative
  // values.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string_view pathOf(std::string_view target) {
  // Without a '?', find gives npos and the whole target is the path; "/a/s.html?x=1" gives
  // "/a/s.html".
  return target.substr(0, target.find('?'));
}

bool isLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.starts_with("127.");
}

}  // namespace

LoginSuccessAddress::LoginSuccessAddress(std::string_view configured) {
  const auto url = Url::parse(configured);
  if (!url) return;
  _host = lowerAddressHost(url->host);
  // `_usable` stays false here, so match() refuses every address.
  if (!url->https() && !isLoopback(_host)) return;
  _scheme = url->scheme;
  _port = url->port;
  _path = std::string(pathOf(url->target));
  _usable = true;
}

std::optional<LoginSuccessAddress::Parameters> LoginSuccessAddress::match(std::string_view text) const {
  if (!_usable) return std::nullopt;
  const auto url = Url::parse(text);
  if (!url || url->scheme != _scheme || lowerAddressHost(url->host) != _host || url->port != _port)
    return std::nullopt;
  const auto path = pathOf(url->target);
  if (path != _path) return std::nullopt;
  Parameters parameters;
  if (path.size() < url->target.size()) {
    // The query starts one past the '?'. For "/s.html?token=t" the path is 7 characters and the
    // query "token=t" starts at 8. A missing key leaves its optional empty.
    const auto query = decodeQuery(std::string_view(url->target).substr(path.size() + 1));
    if (auto it = query.find("usercode"); it != query.end()) parameters.usercode = it->second;
    if (auto it = query.find("token"); it != query.end()) parameters.token = it->second;
  }
  return parameters;
}

std::string LoginSuccessAddress::withoutQuery(std::string_view url) {
  return std::string(url.substr(0, url.find_first_of("?#")));
}

}  // namespace kestrow
