#pragma once

#include <string>
#include <string_view>

namespace kestrow {

// The in-app web page's rule for the customer-service host: a page opened on that host keeps the
// person there, and a link to anywhere else opens in the desktop's browser instead.
//
// Hosts are compared as parsed hosts, exactly or on a dot boundary ("help.example.com" belongs to
// "example.com"; "example.com.evil.net" and an address that only mentions the host in its path do
// not). Only http and https addresses are ever handed to the desktop; anything else is stopped.
class WebPageHostLock {
 public:
  enum class Decision { proceed, openOutside, stop };

  // `customerServiceHost` is the host name of the customer-service address ("" locks nothing).
  // `pageUrl` is the address the page was opened with: the lock holds only when it is on that host.
  WebPageHostLock(std::string_view customerServiceHost, std::string_view pageUrl);

  bool locked() const { return _locked; }
  Decision decide(std::string_view url) const;

  // True when `url` is an http(s) address on `host` or one of its sub-domains.
  static bool isOnHost(std::string_view url, std::string_view host);
  static bool isWebAddress(std::string_view url);

 private:
  std::string _host;
  bool _locked = false;
};

}  // namespace kestrow
