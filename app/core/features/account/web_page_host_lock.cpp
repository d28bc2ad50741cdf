/*
 * Decides where links of the in-app page may go. The constructor locks only when the opening
 * address is on the customer-service host. decide then lets same-host and sub-domain addresses
 * proceed, sends other parseable addresses outside and stops the rest.
 */
#include "core/features/account/web_page_host_lock.h"

#include <algorithm>
#include <cctype>

#include "core/util/url.h"

namespace kestrow {
namespace {

std::string lowerHost(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // A host written with a final dot is the same host.
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

}  // namespace

WebPageHostLock::WebPageHostLock(std::string_view customerServiceHost, std::string_view pageUrl)
    : _host(lowerHost(customerServiceHost)) {
  _locked = !_host.empty() && isOnHost(pageUrl, _host);
}

bool WebPageHostLock::isWebAddress(std::string_view url) {
  return Url::parse(url).has_value();
}

bool WebPageHostLock::isOnHost(std::string_view url, std::string_view host) {
  const auto parsed = Url::parse(url);
  const auto wanted = lowerHost(host);
  if (!parsed || wanted.empty()) return false;
  const auto actual = lowerHost(parsed->host);
  if (actual == wanted) return true;
  // Sub-domain test: for wanted "example.com", "help.example.com" passes because the character
  // before the suffix is a dot, while "myexample.com" fails on 'y'.
  return actual.size() > wanted.size() + 1 && actual.ends_with(wanted) &&
         actual[actual.size() - wanted.size() - 1] == '.';
}

WebPageHostLock::Decision WebPageHostLock::decide(std::string_view url) const {
  if (!_locked) return Decision::proceed;
  if (isOnHost(url, _host)) return Decision::proceed;
  return isWebAddress(url) ? Decision::openOutside : Decision::stop;
}

}  // namespace kestrow
