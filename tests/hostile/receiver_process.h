#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrow::hostile {

// The real receiving side (kestrow_test_receiver) as a child process on 127.0.0.1, saving into
// `destination` and keeping its identity and settings under `home`. `flags` go to the program as
// they are (--pin, --quick-save, shortened time-outs). The destructor kills it.
class ReceiverProcess {
 public:
  ReceiverProcess(const std::filesystem::path& destination, const std::filesystem::path& home,
                  std::vector<std::string> flags);
  ~ReceiverProcess();
  ReceiverProcess(const ReceiverProcess&) = delete;
  ReceiverProcess& operator=(const ReceiverProcess&) = delete;

  int port() const { return _port; }
  // Resident memory of the process in bytes (0 once it has gone).
  std::size_t residentBytes() const;
  // False once the process has ended (crashed, or been killed).
  bool alive();
  // kill -9, as a crash or a power cut would end it; waits until it is gone.
  void kill();
  // Ends it as a quit would (its standard input closes), so that it stores what it holds; killed
  // when it has not ended after 10 s.
  void stop();

 private:
  pid_t _pid = -1;
  int _stdin = -1;
  int _port = 0;
};

}  // namespace kestrow::hostile
