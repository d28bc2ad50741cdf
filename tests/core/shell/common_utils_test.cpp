/*
 * Checks shared helpers through table-driven cases: transport error texts mapped to translation
 * keys, file names mapped to file types, quiet file checks and deletion, the heartbeat probe of a
 * peer, user-agent labels, image types chosen from leading bytes, and platform checks. The
 * heartbeat tests inject the HTTP post as a coroutine that records the URL and returns a status,
 * and one test runs the real client against a port where nothing listens. Each coroutine runs to
 * completion on its own io_context and hands its result back through a future.
 */
#include "core/shell/common_utils.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/net/http/http_client.h"
#include "core/shell/platform_checks.h"
#include "core/util/image_type.h"
#include "core/util/user_agent_analyzer.h"

namespace kestrow {
namespace {

// Wrapping the key in angle brackets lets each expected answer show whether a translation key was
// looked up or the raw error passed through unchanged.
std::string keyEcho(std::string_view key) {
  return "<" + std::string(key) + ">";
}

TEST(CommonUtils, transport_errors_read_as_the_users_text) {
  struct Case {
    const char* error;
    const char* answer;
  };
  for (const auto& c : {
           Case{"SocketException: Connection refused (OS Error: errno = 111)", "<connection.refused>"},
           Case{"errno = 111", "<connection.refused>"},
           Case{"Connection closed before full header was received", "<connection.closed>"},
           Case{"Connection reset by peer; Connection timed out", "<connection.error>"},  // first row wins
           Case{"信号灯超时时间已到", "<connection.error>"},
           Case{"errno = 10054", "<connection.error>"},
           Case{"Connection timed out", "<connection.time_out>"},
           Case{"The connection timeout was reached", "<connection.time_out>"},
           Case{"The request was manually cancelled by the user", "<connection.canceled>"},
           Case{"HandshakeException: wrong version", "<connection.handshake_err>"},
           Case{"No session", "<connection.no_session>"},
           Case{"Invalid port -1", "<dialogs.qr.offline_hint>"},
           Case{"No host specified in URI /x", "<connection.net_error>"},
           Case{"connection refused", "connection refused"},  // case-sensitive: passed through
           Case{"Disk full", "Disk full"},
       }) {
    EXPECT_EQ(CommonUtils::getErrorMsg(c.error, keyEcho), c.answer) << c.error;
  }
}

TEST(CommonUtils, file_types_follow_the_extension) {
  struct Case {
    std::optional<std::string> name;
    FileType type;
  };
  for (const auto& c : {
           // Extensions are compared without regard to case, and only the part after the last dot
           // counts, so archive.tar.gz is other rather than zip.
           Case{"photo.JPG", FileType::image},
           Case{"a.b.png", FileType::image},
           Case{"clip.mov", FileType::video},
           Case{"paper.pdf", FileType::pdf},
           Case{"letter.docx", FileType::word},
           Case{"sheet.xlsx", FileType::xls},
           Case{"slides.ppt", FileType::ppt},
           Case{"notes.txt", FileType::text},
           Case{"app.apk", FileType::apk},
           Case{"song.flac", FileType::music},
           Case{"backup.TAR", FileType::zip},
           Case{"x.7z", FileType::zip},
           Case{"README", FileType::other},
           Case{"zip", FileType::zip},  // no dot: the whole name is the extension
           Case{"archive.tar.gz", FileType::other},
           Case{std::nullopt, FileType::other},
       }) {
    EXPECT_EQ(CommonUtils::getFileType(c.name), c.type) << c.name.value_or("(none)");
  }
}

TEST(CommonUtils, files_are_checked_and_deleted_without_throwing) {
  const auto dir = std::filesystem::temp_directory_path() / ("kestrow_utils_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "a.txt";
  std::ofstream(file) << "x";
  EXPECT_TRUE(CommonUtils::checkFileExists(file.string()));
  EXPECT_FALSE(CommonUtils::checkFileExists(dir.string()));  // a folder is not a file
  EXPECT_TRUE(CommonUtils::checkFileExists("content://media/1"));
  CommonUtils::deleteFile(file.string());
  EXPECT_FALSE(std::filesystem::exists(file));
  // Deleting a missing file, or a folder that cannot be removed, must not throw.
  EXPECT_NO_THROW(CommonUtils::deleteFile(file.string()));
  std::ofstream(dir / "b.txt") << "x";
  EXPECT_NO_THROW(CommonUtils::deleteFile(dir.string()));  // a non-empty folder fails quietly
  std::filesystem::remove_all(dir);
}

// Runs checkServer on a private io_context until it finishes and returns its answer. The future's
// get() would rethrow, so a false result for a throwing post shows that checkServer catches the
// error itself.
bool probe(const Device& device, CommonUtils::HeartbeatPost post) {
  boost::asio::io_context io;
  auto result =
      boost::asio::co_spawn(io, CommonUtils::checkServer(device, std::move(post)), boost::asio::use_future);
  io.run();
  return result.get();
}

TEST(CommonUtils, heartbeat_probe_is_https_and_true_only_for_200) {
  Device device;
  device.ip = "127.0.0.1";
  device.port = 7826;
  std::string asked;
  const auto answering = [&](int status) {
    // The post records the URL it was asked for and answers with the given status, so the test
    // sees both the built address and the decision.
    return [&asked, status](std::string url) -> boost::asio::awaitable<int> {
      asked = url;
      co_return status;
    };
  };
  EXPECT_TRUE(probe(device, answering(200)));
  EXPECT_EQ(asked, "https://127.0.0.1:7826/api/Zephrin/v2/heartbeat");
  EXPECT_FALSE(probe(device, answering(404)));
  EXPECT_FALSE(probe(device, [](std::string) -> boost::asio::awaitable<int> {
    throw std::runtime_error("Connection refused");
    co_return 0;
  }));
  device.ip = "fe80::1";
  // An IPv6 address is put in square brackets before the port.
  EXPECT_EQ(CommonUtils::heartbeatUrl(device), "https://[fe80::1]:7826/api/Zephrin/v2/heartbeat");
}

TEST(CommonUtils, a_peer_that_is_gone_is_offline_through_the_real_client) {
  boost::asio::io_context io;
  Device device;
  device.ip = "127.0.0.1";
  {
    // A port that was free a moment ago: nothing listens there now.
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    // The acceptor closes at the end of this block, leaving a port where nothing listens.
    device.port = acceptor.local_endpoint().port();
  }
  HttpClientOptions options;
  // The connect timeout and deadline bound how long the real probe can wait, so a dropped
  // connection cannot stall the test.
  options.connectTimeout = std::chrono::milliseconds(1000);
  options.deadline = std::chrono::milliseconds(3000);
  auto client = std::make_shared<const HttpClient>(options, std::nullopt);
  auto result = boost::asio::co_spawn(io, CommonUtils::checkServer(device, client), boost::asio::use_future);
  io.run();
  EXPECT_FALSE(result.get());
}

TEST(UserAgentAnalyzer, browsers_are_labelled_by_the_first_engine_named) {
  struct Case {
    const char* agent;
    const char* label;
  };
  for (const auto& c : {
           // The Edge agent also names Chrome and Safari and is labelled Chrome. The platform in
           // parentheses comes from the system part of the agent.
           Case{"Mozilla/5.0 (Windows NT 10.0) AppleWebKit Chrome/120 Safari/537 Edg/120",
                "Chrome (Windows)"},
           Case{"Mozilla/5.0 (Macintosh) AppleWebKit Version/17 Safari/605", "Safari (macOS)"},
           Case{"Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko Firefox/121.0", "Firefox (Linux)"},
           Case{"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)", "iOS"},
           Case{"Mozilla/5.0 (Linux; Android 14) Chrome/120 Mobile Safari", "Chrome (Android)"},
           Case{"insomnia/8.0", "Insomnia"},
           Case{"curl/8.0", "Unknown"},
       }) {
    EXPECT_EQ(UserAgentAnalyzer::label(c.agent), c.label) << c.agent;
  }
}

TEST(ImageType, pasted_images_get_the_extension_of_their_bytes) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* type;
  };
  // Bytes that match none of the known starts, a single byte or no bytes all fall back to png.
  for (const auto& c :
       {Case{{0xFF, 0xD8, 0xFF}, "jpeg"}, Case{{0x89, 0x50, 0x4E}, "png"}, Case{{0x47, 0x49}, "gif"},
        Case{{0x42, 0x4D}, "bmp"}, Case{{0x00, 0x00}, "png"}, Case{{0xFF}, "png"}, Case{{}, "png"}}) {
    EXPECT_EQ(determineImageType(c.bytes), c.type);
  }
}

TEST(PlatformChecks, wayland_is_the_only_session_without_window_positions) {
  EXPECT_FALSE(checkPlatformIsNotWaylandDesktop("wayland"));
  EXPECT_TRUE(checkPlatformIsNotWaylandDesktop("x11"));
  // A missing session type counts as not Wayland.
  EXPECT_TRUE(checkPlatformIsNotWaylandDesktop(nullptr));
  // static_assert makes these compile-time checks, so a build for a different platform set fails
  // to compile rather than failing at run time.
  static_assert(checkPlatformIsDesktop() && checkPlatformHasTray() && checkPlatformWithFileSystem());
  static_assert(!checkPlatformCanReceiveShareIntent());
}

}  // namespace
}  // namespace kestrow
