#pragma once

#include <filesystem>
#include <string>

namespace kestrow::testing {

// A fresh directory under the system's temporary folder, removed with everything in it (folders whose
// permissions a test took away included) when the object goes.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "kestrow-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return _path; }
  std::filesystem::path operator/(const std::string& name) const { return _path / name; }

 private:
  std::filesystem::path _path;
};

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Writes `content` as the whole file, creating the folders above it.
void writeFile(const std::filesystem::path& path, const std::string& content);

}  // namespace kestrow::testing
