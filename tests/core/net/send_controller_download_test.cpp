// Downloads from the web share: who may fetch what, texts, large and uncached files, stalled readers.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "send_controller_fixture.h"

namespace kestrow::testing {
namespace {

namespace fs = std::filesystem;

// Peak resident memory of this process so far, in bytes.
std::size_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

TEST_F(SendControllerTest, download_checks_the_session_the_address_and_the_file) {
  share({diskFile("a/b \"c\".txt", "hello web"), diskFile("second.bin", std::string(3000, 'x'))});
  setAutoAccept(true);
  ASSERT_EQ(prepare().status, 200);
  const auto ids = fileIds();
  const std::string base = "/api/Zephrin/v2/download?sessionId=127.0.0.1";

  const auto file = fetch("GET", base + "&fileId=" + ids[0]);
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.body, "hello web");
  EXPECT_EQ(file.header("content-type"), "application/octet-stream");
  EXPECT_EQ(file.header("content-length"), "9");
  EXPECT_EQ(file.header("content-disposition"), "attachment; filename=\"a-b%20%22c%22.txt\"");
  EXPECT_EQ(fetch("GET", base + "&fileId=" + ids[1]).body, std::string(3000, 'x'));

  const struct {
    std::string path;
    std::string from;
    int status;
    const char* message;
  } refusals[] = {
      {base + "&fileId=" + ids[0], "127.0.0.2", 403, "Invalid sessionId."},
      {"/api/Zephrin/v2/download?sessionId=127.0.0.2&fileId=" + ids[0], "127.0.0.2", 403,
       "Invalid sessionId."},
      {base, "127.0.0.1", 400, "Missing fileId."},
      {base + "&fileId=nope", "127.0.0.1", 403, "Invalid fileId."},
  };
  for (const auto& r : refusals) {
    const auto answer = fetch("GET", r.path, r.from);
    EXPECT_EQ(answer.status, r.status) << r.path << " from " << r.from;
    EXPECT_EQ(answer.message(), r.message) << r.path << " from " << r.from;
  }

  // A session that still waits for the user may not download.
  setAutoAccept(false);
  auto waiting = prepareLater("", "127.0.0.2");
  waitForWaitingSession("127.0.0.2", 2);
  EXPECT_EQ(fetch("GET", "/api/Zephrin/v2/download?sessionId=127.0.0.2&fileId=" + ids[0], "127.0.0.2").status,
            403);
  onLoop([&] { server->declineWebSendRequest("127.0.0.2"); });
  EXPECT_EQ(waiting.get().status, 403);
}

TEST_F(SendControllerTest, a_shared_text_is_previewed_only_when_it_is_shared_alone) {
  CrossFile text;
  text.name = "note.txt";
  text.fileType = FileType::text;
  text.bytes = SharedBytes::fromText("hi there");
  text.size = 8;
  share({text});
  setAutoAccept(true);
  auto files = prepare().json()["files"];
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.begin().value()["preview"], "hi there");
  const auto id = fileIds()[0];
  EXPECT_EQ(fetch("GET", "/api/Zephrin/v2/download?sessionId=127.0.0.1&fileId=" + id).body, "hi there");

  share({text, diskFile("other.bin", "o")});
  setAutoAccept(true);
  files = prepare().json()["files"];
  ASSERT_EQ(files.size(), 2u);
  for (const auto& [id2, file] : files.items())
    EXPECT_FALSE(file.contains("preview") && !file["preview"].is_null());
}

TEST_F(SendControllerTest, a_file_of_one_gib_downloads_byte_exact_with_flat_memory) {
  const fs::path big = dir.path() / "big.bin";
  writePattern(big, 1ULL << 30);
  const std::size_t before = peakResidentBytes();
  const fs::path copy = dir.path() / "copy.bin";
  const auto answer = downloadShared(big, 1ULL << 30, copy);
  const std::size_t after = peakResidentBytes();
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("content-length"), std::to_string(1LL << 30));
  ASSERT_EQ(fs::file_size(copy), 1ULL << 30);
  EXPECT_EQ(runCommand("cmp " + big.string() + " " + copy.string() + " && echo same").output, "same\n");
  EXPECT_LT(after - before, 16u * 1024 * 1024) << "peak grew by " << (after - before) / 1024 << " KiB";
}

TEST_F(SendControllerTest, a_file_not_in_the_page_cache_downloads_byte_exact_while_the_pool_reads_ahead) {
  const fs::path cold = dir.path() / "cold.bin";
  constexpr std::uint64_t size = (44ULL << 20) + 12345;  // windows and a short tail
  writePattern(cold, size);
  {
    // Out of the page cache, so each window after the first is read ahead by the pool.
    const int fd = ::open(cold.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
  const fs::path copy = dir.path() / "cold-copy.bin";
  const auto answer = downloadShared(cold, size, copy);
  EXPECT_EQ(answer.status, 200);
  ASSERT_EQ(fs::file_size(copy), size);
  EXPECT_EQ(runCommand("cmp " + cold.string() + " " + copy.string() + " && echo same").output, "same\n");
}

// A browser that stops reading part-way through a download: each wait for it may last the server's
// I/O time, not longer, and nothing else holds the connection open.
class StalledDownloadTest : public SendControllerTest {
 protected:
  StalledDownloadTest() { ioTimeout = std::chrono::milliseconds(300); }
};

TEST_F(StalledDownloadTest, a_download_whose_reader_stops_is_dropped_after_the_io_time) {
  constexpr std::uint64_t size = 256ULL << 20;
  const fs::path big = dir.path() / "sparse.bin";
  { std::ofstream(big, std::ios::binary).put('x'); }
  fs::resize_file(big, size);
  CrossFile file;
  file.name = "sparse.bin";
  file.size = static_cast<std::int64_t>(size);
  file.path = big.string();
  share({file});
  setAutoAccept(true);
  ASSERT_EQ(prepare().status, 200);

  const auto connections = [&] {
    return onLoop([&] {
      const auto& http = (*server->state())->httpServer;
      return std::pair(http->acceptedConnections(), http->openConnections());
    });
  };
  const auto acceptedBefore = connections().first;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  const int small = 64 * 1024;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string request = "GET /api/Zephrin/v2/download?sessionId=127.0.0.1&fileId=" + fileIds()[0] +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));

  // Reads nothing until the server has given the connection up (its I/O time passed with the socket
  // full), then drains what was queued before.
  ASSERT_TRUE(waitUntil([&] { return connections().first > acceptedBefore; }))
      << "the download never started";
  ASSERT_TRUE(waitUntil([&] { return connections().second == 0; }))
      << "the stalled download still holds its connection";
  const timeval wait{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::uint64_t received = 0;
  std::vector<char> buffer(1 << 20);
  ssize_t n = 0;
  while ((n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0) received += static_cast<std::uint64_t>(n);
  const int error = n < 0 ? errno : 0;
  ::close(fd);
  EXPECT_TRUE(n == 0 || error == ECONNRESET) << "the connection stayed open: " << std::strerror(error);
  EXPECT_LT(received, size / 4) << "the server went on sending after the reader stopped";
}

// A download read by a raw socket with a small receive buffer, so that what the reader takes is what
// the server can send.
class Reader {
 public:
  Reader(int port, const std::string& from, const std::string& fileId) {
    _fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 64 * 1024;
    ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const timeval wait{0, 200'000};
    ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (::bind(_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        ::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ADD_FAILURE() << "cannot connect from " << from;
      return;
    }
    const std::string request = "GET /api/Zephrin/v2/download?sessionId=" + from + "&fileId=" + fileId +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(_fd, request.data(), request.size(), MSG_NOSIGNAL);
  }
  ~Reader() { ::close(_fd); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Takes up to `bytes` (what has arrived within a moment); false once the server closed.
  bool take(std::size_t bytes) {
    std::vector<char> buffer(bytes);
    std::size_t got = 0;
    while (got < bytes) {
      const auto n = ::recv(_fd, buffer.data() + got, bytes - got, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return false;
      if (n < 0) break;
      got += static_cast<std::size_t>(n);
    }
    received += got;
    return true;
  }
  // Whether the server has closed the connection (what it queued before is read and dropped).
  bool closedByServer() {
    for (int i = 0; i < 200; ++i) {
      if (!take(1 << 20)) return true;
    }
    return false;
  }

  std::uint64_t received = 0;

 private:
  int _fd = -1;
};

class SlotTest : public SendControllerTest {
 protected:
  SlotTest() {
    controllerOptions.maxConcurrentDownloads = 4;
    controllerOptions.maxDownloadsPerAddress = 2;
  }

  // A large shared file (sparse: nothing is written) with auto-accept, and sessions for `browsers`.
  std::string shareLargeFile(const std::vector<std::string>& browsers) {
    const fs::path big = dir.path() / "large.bin";
    { std::ofstream(big, std::ios::binary).put('x'); }
    fs::resize_file(big, 1ULL << 30);
    CrossFile file;
    file.name = "large.bin";
    file.size = static_cast<std::int64_t>(1ULL << 30);
    file.path = big.string();
    share({file});
    setAutoAccept(true);
    for (const auto& browser : browsers) EXPECT_EQ(prepare("", browser).status, 200);
    return fileIds().at(0);
  }

  // Waits until the downloads under way have started (each has taken some bytes).
  void started(std::vector<std::unique_ptr<Reader>>& readers) {
    for (auto& reader : readers) {
      ASSERT_TRUE(waitUntil([&] {
        reader->take(1);
        return reader->received > 0;
      })) << "a download never started";
    }
  }
};

TEST_F(SlotTest, a_download_nobody_reads_is_cut_but_a_slow_reader_is_not) {
  const auto file = shareLargeFile({"127.0.0.1", "127.0.0.2"});
  const auto stall = controllerOptions.downloadStallTimeout;
  std::vector<std::unique_ptr<Reader>> readers;
  readers.push_back(std::make_unique<Reader>(port, "127.0.0.1", file));  // reads a little now and then
  readers.push_back(std::make_unique<Reader>(port, "127.0.0.2", file));  // stops reading
  started(readers);
  auto& slow = *readers[0];
  auto& stalled = *readers[1];

  // The slow reader takes 64 KiB every two thirds of the stall time, four times over.
  for (int round = 0; round < 4; ++round) {
    clock.advance(stall * 2 / 3);
    ASSERT_TRUE(slow.take(64 * 1024)) << "a slow reader was cut in round " << round;
  }
  EXPECT_TRUE(stalled.closedByServer()) << "a download that took nothing for the stall time still runs";
  clock.advance(stall * 2 / 3);
  EXPECT_TRUE(slow.take(64 * 1024)) << "the slow reader was cut";
}

TEST_F(SlotTest, with_every_slot_held_by_stalled_downloads_a_new_browser_takes_one) {
  const auto file = shareLargeFile({"127.0.0.1", "127.0.0.2", "127.0.0.3"});
  std::vector<std::unique_ptr<Reader>> stalled;
  for (const char* from : {"127.0.0.1", "127.0.0.1", "127.0.0.2", "127.0.0.2"})
    stalled.push_back(std::make_unique<Reader>(port, from, file));
  started(stalled);
  // An address holds two slots at most.
  const auto third = fetch("GET", "/api/Zephrin/v2/download?sessionId=127.0.0.1&fileId=" + file, "127.0.0.1");
  EXPECT_EQ(third.status, 503);

  // Every slot is taken by downloads that have only just stalled: a new one waits its turn.
  const auto early = fetch("GET", "/api/Zephrin/v2/download?sessionId=127.0.0.3&fileId=" + file, "127.0.0.3");
  EXPECT_EQ(early.status, 503);
  EXPECT_EQ(early.message(), "Too many downloads at once.");

  // Stalled a while, the one stalled longest gives way; the new browser reads its file.
  clock.advance(controllerOptions.stalledSlotTakeover);
  Reader fresh(port, "127.0.0.3", file);
  ASSERT_TRUE(waitUntil([&] {
    fresh.take(1 << 20);
    return fresh.received > (1 << 20);
  })) << "the new browser got no slot";
  int cut = 0;
  for (auto& reader : stalled) cut += reader->closedByServer() ? 1 : 0;
  EXPECT_EQ(cut, 1);
}

}  // namespace
}  // namespace kestrow::testing
