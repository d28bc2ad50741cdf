/*
 * Test helpers: TempDir makes a uniquely named directory under the system temp path and removes it
 * with all its contents on destruction. readText and writeText move whole files as raw bytes.
 * Names combine the process id with a per-process counter, so parallel test processes and several
 * TempDirs in one test do not collide.
 */
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kestrow::test {

// A fresh directory removed with everything in it when the test ends.
class TempDir {
 public:
  TempDir() {
    // Atomic, so TempDirs made on different threads still get distinct numbers.
    static std::atomic<int> counter{0};
    _path = std::filesystem::temp_directory_path() /
            ("kestrow-persistence-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Clears anything left under the same name by an earlier process that had the same pid.
    std::filesystem::remove_all(_path);
    std::filesystem::create_directories(_path);
  }
  ~TempDir() {
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  // Copying is deleted, so only one object ever removes the directory.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return _path; }
  std::filesystem::path operator/(const std::string& name) const { return _path / name; }

 private:
  std::filesystem::path _path;
};

inline std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline void writeText(const std::filesystem::path& file, const std::string& text) {
  // Parent folders are made first; if the file cannot be opened, the stream writes nothing and
  // reports no error.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace kestrow::test
