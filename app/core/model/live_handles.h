#pragma once

#include <string_view>

namespace kestrow {

// Live objects that state records hold by std::shared_ptr and compare by identity. They are defined
// by the code that owns them; the records only need their names.
class SimpleServer;            // the running transfer server
class CancelToken;             // cancels the HTTP requests of one outgoing session
class ReceiveResponseChannel;  // carries the user's one answer to an incoming offer
class WebSendResponseChannel;  // carries the user's yes or no to a browser's download request

inline constexpr std::string_view describedName(const SimpleServer*) {
  return "SimpleServer";
}
inline constexpr std::string_view describedName(const CancelToken*) {
  return "CancelToken";
}
inline constexpr std::string_view describedName(const ReceiveResponseChannel*) {
  return "ReceiveResponseChannel";
}
inline constexpr std::string_view describedName(const WebSendResponseChannel*) {
  return "WebSendResponseChannel";
}

}  // namespace kestrow
