/*
 * Writes, reads and deletes the user's autostart desktop entry for this program. `forThisProgram`
 * finds the configuration directory from the environment and the executable through
 * /proc/self/exe. `desktopEntry` turns the name and that path into entry text, quoting and
 * escaping the Exec argument, and `enableAutoStart` writes that text through a temporary file
 * renamed over the entry. The query methods read only the entry on disk, so they show whatever a
 * previous run or another process left there.
 */
#include "core/shell/auto_start_helper.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& autoStartHelperLog() {
  return Logger::named("AutoStartHelper");
}

constexpr const char* kHiddenArgument = "--hidden";

// One argument of an Exec line: quoted when it holds a reserved character, with the characters that
// stay special inside quotes escaped. Field codes start with "%", so a literal one is doubled.
std::string execArgument(const std::string& argument) {
  // Empty input and control characters both throw; `enableAutoStart` turns either into a logged
  // false.
  if (argument.empty()) throw std::invalid_argument("empty argument");
  bool quote = false;
  std::string inner;
  for (const char c : argument) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      throw std::invalid_argument("the path holds a control character");
    }
    // One such character makes the whole argument quoted, e.g. /opt/a b/run becomes "/opt/a
    // b/run".
    if (std::string_view(" \t\"'\\><~|&;$*?#()`=").find(c) != std::string_view::npos) quote = true;
    // These four keep a meaning inside quotes and get a backslash; all four are also in the set
    // above, so an escaped argument is always quoted.
    if (c == '"' || c == '`' || c == '$' || c == '\\') inner.push_back('\\');
    // A literal percent is doubled: 50% becomes 50%%.
    if (c == '%') inner.push_back('%');
    inner.push_back(c);
  }
  if (!quote) return inner;
  return '"' + inner + '"';
}

// A desktop-entry string value escapes its backslashes once more.
std::string escapeValue(const std::string& value) {
  std::string out;
  for (const char c : value) {
    // Runs after `execArgument`, so a backslash in the path is written four times: a\b becomes
    // "a\\b", then "a\\\\b".
    if (c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable entry gives nullopt, which `isAutoStartHidden` reads as not hidden.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

AutoStartHelper::AutoStartHelper(std::filesystem::path configHome, std::string appId, std::string appName,
                                 std::filesystem::path executable)
    : _configHome(std::move(configHome)),
      _appId(std::move(appId)),
      _appName(std::move(appName)),
      _executable(std::move(executable)) {}

std::optional<std::filesystem::path> AutoStartHelper::configHomeFromEnvironment() {
  // A relative XDG_CONFIG_HOME is ignored in favour of $HOME/.config; with HOME unset or empty
  // there is no directory.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && std::filesystem::path(xdg).is_absolute()) {
    return std::filesystem::path(xdg);
  }
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config";
  return std::nullopt;
}

std::optional<AutoStartHelper> AutoStartHelper::forThisProgram(std::string appId, std::string appName) {
  auto configHome = configHomeFromEnvironment();
  std::error_code ec;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without a configuration directory, a readable link or an absolute target, no helper is made.
  if (!configHome || ec || !executable.is_absolute()) return std::nullopt;
  return AutoStartHelper(std::move(*configHome), std::move(appId), std::move(appName), std::move(executable));
}

std::filesystem::path AutoStartHelper::entryPath() const {
  return _configHome / "autostart" / (_appId + ".desktop");
}

std::string AutoStartHelper::desktopEntry(const std::string& appName, const std::filesystem::path& executable,
                                          bool startHidden) {
  if (!executable.is_absolute()) throw std::invalid_argument("the program path is not absolute");
  for (const char c : appName) {
    if (static_cast<unsigned char>(c) < 0x20)
      throw std::invalid_argument("the name holds a control character");
  }
  std::string exec = execArgument(executable.string());
  // Added after quoting, so the flag stays unquoted and last on the line, which
  // `isAutoStartHidden` checks for.
  if (startHidden) exec += std::string(" ") + kHiddenArgument;
  std::string entry;
  entry += "[Desktop Entry]\n";
  entry += "Type=Application\n";
  entry += "Name=" + escapeValue(appName) + "\n";
  entry += "Exec=" + escapeValue(exec) + "\n";
  entry += "Terminal=false\n";
  entry += "X-GNOME-Autostart-enabled=true\n";
  return entry;
}

bool AutoStartHelper::enableAutoStart(bool startHidden) const {
  try {
    const auto content = desktopEntry(_appName, _executable, startHidden);
    const auto path = entryPath();
    std::filesystem::create_directories(path.parent_path());
    // Written beside the entry and renamed over it, so a session never reads half an entry.
    auto temporary = path;
    temporary += ".tmp";
    {
      // Truncated first, so a leftover temporary from a failed run is overwritten.
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << content;
      out.flush();
      // Checked after the flush, so a failed write throws before the rename can replace a good
      // entry.
      if (!out) throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, path);
    return true;
  } catch (const std::exception& e) {
    autoStartHelperLog().warning("Could enable auto start", e.what());
    return false;
  }
}

bool AutoStartHelper::disableAutoStart() const {
  try {
    // `remove` returns false when there was nothing to delete; throwing makes that a logged false
    // like any other failure.
    if (!std::filesystem::remove(entryPath()))
      throw std::runtime_error("no autostart entry at " + entryPath().string());
    return true;
  } catch (const std::exception& e) {
    autoStartHelperLog().warning("Could disable auto start", e.what());
    return false;
  }
}

bool AutoStartHelper::isAutoStartEnabled() const {
  std::error_code ec;
  // The error_code overload makes an unreadable path count as disabled instead of throwing.
  return std::filesystem::is_regular_file(entryPath(), ec);
}

bool AutoStartHelper::isAutoStartHidden() const {
  const auto text = readFile(entryPath());
  if (!text) return false;
  // Only the Exec line counts, and only as its last argument: a program path may hold the word too.
  std::istringstream lines(*text);
  std::string line;
  const std::string suffix = std::string(" ") + kHiddenArgument;
  while (std::getline(lines, line)) {
    // The first Exec line decides: "Exec=/usr/bin/k --hidden" is hidden, "Exec=/usr/--hidden/k" is
    // not.
    if (line.starts_with("Exec=")) return line.ends_with(suffix);
  }
  return false;
}

}  // namespace kestrow
