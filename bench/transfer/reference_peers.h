#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The reference side of the transfer benchmark: nginx as a receiver (WebDAV PUT, one worker, on
// 127.0.0.1 only, with a configuration of its own in a temporary folder) and curl as a sender.

namespace bench {

// A free TCP port on 127.0.0.1 at the time of asking.
int freeLoopbackPort();

// A self-signed certificate and key for 127.0.0.1 (made with the openssl command).
std::pair<std::filesystem::path, std::filesystem::path> makeCertificate(const std::filesystem::path& dir);

class NginxServer {
 public:
  // Starts `binary` serving PUT into `root` over HTTP and HTTPS; its files live in `dir`. Throws when
  // it does not answer.
  NginxServer(const std::string& binary, const std::filesystem::path& dir, const std::filesystem::path& root);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  int httpPort = 0;
  int httpsPort = 0;

 private:
  pid_t _pid = -1;
};

// One upload for curl: where to, and what.
struct CurlUpload {
  std::string url;
  std::filesystem::path file;
};

struct CurlRun {
  double seconds = 0;               // from starting curl to its exit
  double curlSeconds = 0;           // the sum of curl's own time for each upload (no process start or exit)
  std::vector<double> finishTimes;  // seconds from the start, one per finished upload
  int failed = 0;                   // uploads answered with anything but 2xx
};

// Uploads everything through one curl process, which keeps one connection for all of them. `post`
// sends POST instead of curl's PUT. `configDir` holds the generated curl configuration.
CurlRun runCurl(const std::vector<CurlUpload>& uploads, bool post, const std::filesystem::path& configDir);

// A POST with curl (the offer): the answer's body, and the seconds curl took from connecting to the
// end of the answer, as curl itself measures them (its process start and exit are not the peer's work).
struct CurlPost {
  std::string answer;
  double seconds = 0;
};
CurlPost curlPost(const std::string& url, const std::string& body, const std::filesystem::path& dir);

}  // namespace bench
