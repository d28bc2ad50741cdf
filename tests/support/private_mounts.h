#pragma once

// Folders made read-only or full for one test: the test's process moves into a mount namespace of its
// own (it runs as root in the test run's namespace, where permission bits alone stop nothing), and the
// programs it starts from then on see the same mounts. Each mount is undone when the object goes; the
// process stays in its namespace, which nobody else shares.

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestrow::testing {

class PrivateMounts {
 public:
  PrivateMounts() {
    ok = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }
  ~PrivateMounts() {
    for (auto it = _mounted.rbegin(); it != _mounted.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
  }
  PrivateMounts(const PrivateMounts&) = delete;
  PrivateMounts& operator=(const PrivateMounts&) = delete;

  // The folder (made when missing) as it is, but nothing can be written in it.
  bool readOnly(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    _mounted.push_back(dir.string());
    return ::mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

  // A small empty file system on the folder (made when missing), filled up by one file: folders can
  // still be made there, but no byte can be written.
  bool full(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
    _mounted.push_back(dir.string());
    std::ofstream filler(dir / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler; ++i)
      filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    filler.flush();
    return !filler;  // it stopped because the file system is full
  }

  bool ok = false;

 private:
  std::vector<std::string> _mounted;
};

}  // namespace kestrow::testing
