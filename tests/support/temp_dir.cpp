/*
 * Makes and removes a test's temporary folder, and reads and writes whole files. The constructor
 * has mkdtemp create a folder with a unique name. The destructor first tries a plain recursive
 * removal. Only when that fails does it give owner permissions back down the tree and try once
 * more.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace kestrow::testing {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& prefix) {
  // mkdtemp replaces the trailing six X characters in place, so pattern holds the real folder name
  // afterwards.
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  _path = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(_path, ec);
  if (!ec) return;
  // A test took permissions away: give them back to every folder and try again.
  fs::permissions(_path, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(_path, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Symlinked folders are skipped, so permissions outside the temporary tree are never changed.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(_path, ec);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& content) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace kestrow::testing
