/*
 * Resolves the directories the stores use from the process environment. The executable's directory
 * comes from /proc/self/exe, or from the working directory when that link cannot be read. The
 * config and data directories come from the XDG variables or the home directory, each under
 * "kestrow".
 */
#include "core/persistence/storage_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace kestrow {
namespace {

std::filesystem::path homeDir() {
  // HOME is used when set and non-empty, else the password entry of the current user; with
  // neither, an exception is thrown.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  throw std::runtime_error("The home directory is unknown: HOME is not set");
}

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path xdgDir(const char* variable, const char* fallback) {
  // A relative value such as "cfg" is ignored, giving for example ~/.config instead.
  if (const char* value = std::getenv(variable); value && *value == '/') return value;
  return homeDir() / fallback;
}

}  // namespace

StoragePaths StoragePaths::fromEnvironment() {
  StoragePaths paths;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  paths.executableDir = ec ? std::filesystem::current_path() : exe.parent_path();
  paths.configDir = xdgDir("XDG_CONFIG_HOME", ".config") / "kestrow";
  paths.dataDir = xdgDir("XDG_DATA_HOME", ".local/share") / "kestrow";
  return paths;
}

}  // namespace kestrow
