#pragma once

#include <exception>
#include <string>
#include <string_view>

#include <boost/system/error_code.hpp>

namespace kestrow {

// An error's text as a person may be shown it (a failed file, a toast): what went wrong, without where
// in our sources or in a library's it was noticed. A Boost error code's what() carries both, "End of
// file [asio.misc:2 at /usr/include/boost/asio/detail/reactive_socket_recv_op.hpp:129:5 in function
// 'static void boost::asio::detail::...::do_complete(...)']"; the log keeps that text, the screens
// take this one. A transport error reads in the words that the error texts of the screens know
// (CommonUtils::getErrorMsg): an error of a system call by its message and number ("Connection reset
// by peer (errno = 104)"), a connection the other side closed as "Connection closed (End of file)".
class ReadableError {
 public:
  static std::string of(const boost::system::error_code& code);
  // A system_error keeps the words put before its code ("Sending the file failed: Broken pipe").
  static std::string of(const std::exception& error);
  // "Unknown error" for anything that is not a std::exception.
  static std::string of(const std::exception_ptr& error);

  // Whether the code says that the other side closed the connection (or went) before the exchange
  // ended: end of file, a broken pipe, a message or TLS stream cut short.
  static bool closedByPeer(const boost::system::error_code& code);

  // `text` without the "[category:value at file:line:column in function '...']" parts that a Boost
  // error code's what() adds, wherever in the text they stand.
  static std::string withoutSourceLocations(std::string_view text);
};

}  // namespace kestrow
