#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// The success page of the maker's web log-in: the page the log-in navigates to once the person has
// logged in, whose query names the user ("usercode") and the session ("token").
//
// Only an https address on exactly the configured host, port and path counts. A substring test on the
// whole address would let any page the web view reaches (or a link whose query merely mentions the
// success page) log the program into an account of someone else's choosing. Plain http is accepted
// only when the configured page itself is on this machine (a stand-in of the service), as the
// backend client accepts it.
class LoginSuccessAddress {
 public:
  struct Parameters {
    std::optional<std::string> usercode;
    std::optional<std::string> token;

    bool operator==(const Parameters&) const = default;
  };

  // `configured` is the whole address of the success page ("https://host/path/loginSuccess.html").
  // A configured address that is neither https nor http to a loopback host matches nothing.
  explicit LoginSuccessAddress(std::string_view configured);

  // The parameters of `url` when it is the success page; none for every other address.
  std::optional<Parameters> match(std::string_view url) const;

  bool usable() const { return _usable; }

  // The address without its query and fragment, for log lines: the query of the success page carries
  // the token.
  static std::string withoutQuery(std::string_view url);

 private:
  bool _usable = false;
  std::string _scheme;
  std::string _host;
  int _port = 0;
  std::string _path;
};

}  // namespace kestrow
