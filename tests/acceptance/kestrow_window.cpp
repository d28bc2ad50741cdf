/*
 * KestrowWindow runs one instance of the program for a test and drives it through a window driver
 * that is preloaded into it and listens on a Unix socket under the window's home. The constructor
 * writes the preferences, spawn forks and execs the binary with a filtered environment and its
 * console sent to a file, and connectDriver polls until the socket accepts. Every UI helper is
 * then one JSON line out and one JSON line back through request, often polled with waitUntil. stop
 * ends the process, records its exit code and fails the test on any QML warning that
 * newQmlWarnings finds in the console files since it last read them.
 */
#include "kestrow_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

// Read by spawn to copy the test's own environment before the child's values are added.
extern char** environ;

namespace kestrow::acceptance {
namespace {

using namespace std::chrono_literals;

// The variables of the test's own environment that would lead the program elsewhere (a desktop to
// draw on, a session bus, the test runner's home) or give it what it must see to by itself (the
// browser engine's settings).
bool inherited(const std::string& entry) {
  // Each name is matched as a prefix, so "XDG_", "LC_" and "QTWEBENGINE_" drop whole families;
  // "LANG=" keeps the '=' so that it does not also catch "LANGUAGE=", which is listed on its own.
  // spawn sets its own HOME, XDG dirs, LANG and Qt platform after this filter.
  for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=", "HOME=", "XDG_",
                           "QT_QPA_PLATFORM=", "QT_QUICK_BACKEND=", "QTWEBENGINE_",
                           "KESTROW_WINDOW_DRIVER=", "LD_PRELOAD=", "LANG=", "LANGUAGE=", "LC_"})
    if (entry.rfind(name, 0) == 0) return false;
  return true;
}

// A line of the console that comes from the QML engine: a message located in a QML file
// ("qrc:/…/Main.qml:55: Error: …", binding loops, type errors, properties a dialog was made with and
// lacks), one it could not locate, a console call of a QML file ("qml: …"), or a component that failed
// to load. The browser engine's "js: …" lines are the web pages' own and stay out.
bool isQmlWarning(const std::string& line) {
  // Matches ".qml" followed by any number of ":digits" and then ": ", so "Main.qml:55: ",
  // "SendTab.qml:40:9: " and "FileInfoDialog.qml: " all match; static so it is compiled once.
  static const std::regex located(R"(\.qml(:\d+)*: )");
  // "qml: " and the two Qt class names count only at the start of a line, "<Unknown File>:"
  // anywhere in it.
  return std::regex_search(line, located) || line.rfind("qml: ", 0) == 0 ||
         line.find("<Unknown File>:") != std::string::npos || line.rfind("QQmlComponent", 0) == 0 ||
         line.rfind("QQmlApplicationEngine", 0) == 0;
}

}  // namespace

fs::path screenshotFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // With no test running the label is "outside"; otherwise it is "Suite.name".
  std::string label = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside";
  // Parameterized test names contain '/', which would otherwise open subfolders.
  for (auto& c : label)
    if (c == '/') c = '_';
  return fs::path(KESTROW_SCREENSHOTS) / label;
}

KestrowWindow::KestrowWindow(Options options) : _options(std::move(options)) {
  _socketPath = home() / "driver.sock";
  // Defaults that any entry in _options.preferences overrides or extends, key by key.
  Json preferences = {{"kestrow.isAgreePrivacy", true}, {"kestrow.ls_alias", _options.name}};
  for (const auto& [key, value] : _options.preferences.items()) preferences[key] = value;
  testing::writeFile(home() / ".config" / "kestrow" / "preferences.json", preferences.dump());
  fs::create_directories(home() / "run");
  // The folder becomes XDG_RUNTIME_DIR in spawn, and Qt complains on the console when that
  // directory is not owner-only.
  fs::permissions(home() / "run", fs::perms::owner_all);
}

KestrowWindow::~KestrowWindow() {
  // stop can run twice, explicitly and here: the second call finds no socket and no process, and
  // newQmlWarnings only returns lines it has not returned before, so no failure is reported twice.
  stop();
}

void KestrowWindow::spawn(const std::vector<std::string>& arguments, bool driven) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e)
    if (inherited(*e)) environment.emplace_back(*e);
  const auto h = home().string();
  environment.insert(
      environment.end(),
      {"HOME=" + h, "XDG_CONFIG_HOME=" + h + "/.config", "XDG_DATA_HOME=" + h + "/.local/share",
       "XDG_CACHE_HOME=" + h + "/.cache", "XDG_RUNTIME_DIR=" + h + "/run", "LANG=C.UTF-8",
       "QT_QPA_PLATFORM=offscreen", "QT_QUICK_BACKEND=software"});
  // The driver comes in beside the shipped program, which knows nothing of it.
  if (driven) {
    // Replaces any inherited LD_PRELOAD, which inherited already dropped.
    environment.push_back(std::string("LD_PRELOAD=") + KESTROW_WINDOW_DRIVER_LIBRARY);
    environment.push_back("KESTROW_WINDOW_DRIVER=" + _socketPath.string());
  }
  std::vector<std::string> argv{KESTROW_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // These pointers point into environment and argv, which stay alive until execve in the child.
  std::vector<char*> envp, args;
  for (auto& e : environment) envp.push_back(e.data());
  for (auto& a : argv) args.push_back(a.data());
  envp.push_back(nullptr);
  args.push_back(nullptr);
  // Driven runs and runAgain's runs write to separate files, and newQmlWarnings reads both.
  const auto output = (home() / (driven ? "output.txt" : "output-again.txt")).string();
  // An empty netns means the child stays in the test's own network namespace.
  const auto netns = _options.netns.empty() ? std::string() : "/var/run/netns/" + _options.netns;

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (!netns.empty()) {
      const int fd = ::open(netns.c_str(), O_RDONLY | O_CLOEXEC);
      // Exit code 126 marks a failed namespace switch. In a driven run, connectDriver then sees
      // the early exit and throws with the console output.
      if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) ::_exit(126);
    }
    // O_APPEND keeps earlier runs' output and anything the test wrote itself. If the open fails,
    // the child keeps the test's stdout and stderr.
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  // Only the parent gets here; runAgain reads _pid right after spawn to learn the new child.
  _pid = pid;
}

void KestrowWindow::start() {
  launch();
  // The splash page gives way to the home page once the server runs.
  if (!waitFor("railItem0", "", 30s))
    throw std::runtime_error(name() + ": no home page; shown: " + shownNames());
}

void KestrowWindow::launch() {
  spawn(_options.arguments, true);
  connectDriver();
}

void KestrowWindow::connectDriver() {
  const bool connected = waitUntil(
      [&] {
        int status = 0;
        // Reaping a child that already ended throws out of waitUntil, and _pid is cleared so that
        // stop does not signal a reaped pid.
        if (::waitpid(_pid, &status, WNOHANG) == _pid) {
          _pid = -1;
          throw std::runtime_error(name() + " ended at start: " + testing::readFile(home() / "output.txt"));
        }
        // A fresh socket is made for each attempt and closed after a failed connect.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // address is zero-filled and at most size-1 bytes are copied, so sun_path stays
        // NUL-terminated; a longer path is cut short.
        std::strncpy(address.sun_path, _socketPath.c_str(), sizeof(address.sun_path) - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
          _socket = fd;
          return true;
        }
        ::close(fd);
        return false;
      },
      30s);
  if (!connected) throw std::runtime_error(name() + ": the window driver never answered");
}

void KestrowWindow::stop() {
  // The driver connection closes before the signal, so no request can be left waiting on a dying
  // process.
  if (_socket >= 0) ::close(_socket);
  _socket = -1;
  if (_pid > 0) {
    ::kill(_pid, SIGTERM);
    int status = 0;
    // 15 seconds for a clean exit; after that the process is killed and the test fails.
    const bool ended = waitUntil([&] { return ::waitpid(_pid, &status, WNOHANG) == _pid; }, 15s);
    if (!ended) {
      ::kill(_pid, SIGKILL);
      ::waitpid(_pid, &status, 0);
      ADD_FAILURE() << name() << " did not quit on SIGTERM";
    }
    // -1 when the process ended by a signal, SIGKILL included.
    _exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    _pid = -1;
  }
  // A screen that logs a QML warning works by chance at best (a value it was given went nowhere, a
  // binding broke): every flow fails on one, whatever its own checks found.
  std::string warnings;
  for (const auto& line : newQmlWarnings()) warnings += "\n  " + line;
  if (!warnings.empty()) ADD_FAILURE() << name() << " wrote QML warnings:" << warnings;
}

std::vector<std::string> KestrowWindow::newQmlWarnings() {
  std::vector<std::string> found;
  for (const char* file : {"output.txt", "output-again.txt"}) {
    const auto output = testing::readFile(home() / file);
    // The offset of the first unread byte of each file; a new entry starts at 0.
    auto& read = _consoleRead[file];
    // Whole lines only: a running program may be in the middle of one.
    const auto end = output.rfind('\n');
    // Nothing new unless a newline lies at or past the offset. Example: "a\nb" gives "a" and sets
    // read to 2; later "a\nb\n" gives "b" and sets read to 4.
    if (end == std::string::npos || end < read) continue;
    std::istringstream lines(output.substr(read, end - read));
    read = end + 1;
    for (std::string line; std::getline(lines, line);)
      if (isQmlWarning(line)) found.push_back(line);
  }
  return found;
}

int KestrowWindow::runAgain(const std::vector<std::string>& arguments) {
  // spawn overwrites _pid, so the driven instance's pid is saved and put back, and stop still ends
  // the right process.
  const pid_t first = _pid;
  spawn(arguments, false);
  const pid_t again = _pid;
  _pid = first;
  int status = 0;
  // The undriven run gets 20 seconds; after that it is killed and -1 is returned.
  if (!waitUntil([&] { return ::waitpid(again, &status, WNOHANG) == again; }, 20s)) {
    ::kill(again, SIGKILL);
    ::waitpid(again, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Json KestrowWindow::request(const Json& request) {
  if (_socket < 0) throw std::runtime_error(name() + " is not running");
  const auto line = request.dump() + "\n";
  // MSG_NOSIGNAL turns a closed driver into an error instead of SIGPIPE; a partial send counts as
  // a lost driver too.
  if (::send(_socket, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
    throw std::runtime_error(name() + ": the window driver went away");
  // One 30-second deadline covers all polls for this answer, however many chunks it comes in.
  const auto end = std::chrono::steady_clock::now() + 30s;
  std::size_t newline;
  // Bytes past an earlier answer's newline stay in _buffer and are read before the socket.
  while ((newline = _buffer.find('\n')) == std::string::npos) {
    pollfd p{_socket, POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
      throw std::runtime_error(name() + ": no answer to " + request.dump());
    char chunk[4096];
    const auto got = ::recv(_socket, chunk, sizeof(chunk), 0);
    if (got <= 0) throw std::runtime_error(name() + ": the window driver went away");
    _buffer.append(chunk, static_cast<std::size_t>(got));
  }
  // Json::parse throws on a malformed line.
  auto answer = Json::parse(_buffer.substr(0, newline));
  _buffer.erase(0, newline + 1);
  // An answer without "ok" counts as failed; shownNames is used in the message because it does not
  // throw.
  if (!answer.value("ok", false))
    throw std::runtime_error(name() + ": " + answer.value("error", std::string("failed")) +
                             "; shown: " + shownNames());
  return answer;
}

Control KestrowWindow::find(const std::string& path) {
  const auto answer = request({{"op", "find"}, {"name", path}});
  Control control;
  // Missing fields default to false, 0 or empty, so a control that is not found reads as hidden.
  control.found = answer.value("found", false);
  control.visible = answer.value("visible", false);
  control.enabled = answer.value("enabled", false);
  control.checked = answer.value("checked", false);
  control.busy = answer.value("busy", false);
  control.moving = answer.value("moving", false);
  control.text = answer.value("text", std::string());
  control.source = answer.value("source", std::string());
  control.name = answer.value("name", std::string());
  control.x = answer.value("x", 0.0);
  control.y = answer.value("y", 0.0);
  control.width = answer.value("w", 0.0);
  control.height = answer.value("h", 0.0);
  return control;
}

std::string KestrowWindow::drawn(const std::string& path) {
  std::string text = request({{"op", "drawn"}, {"name", path}}).value("text", std::string());
  // Multi-line text becomes one line, so tests can compare it with a single string.
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

Control KestrowWindow::ink(const std::string& path) {
  settle();
  const auto answer = request({{"op", "ink"}, {"name", path}});
  Control control;
  // visible simply mirrors found here.
  control.found = control.visible = answer.value("found", false);
  control.x = answer.value("x", 0.0);
  control.y = answer.value("y", 0.0);
  control.width = answer.value("w", 0.0);
  control.height = answer.value("h", 0.0);
  return control;
}

void KestrowWindow::settle() {
  // The result is ignored: after 10 seconds without idle, the caller goes on anyway.
  waitUntil([&] { return request({{"op", "idle"}}).value("idle", false); }, 10s);
}

void KestrowWindow::click(const std::string& path) {
  settle();
  request({{"op", "click"}, {"name", path}});
}

void KestrowWindow::clickLink(const std::string& path, const std::string& link) {
  settle();
  request({{"op", "clickLink"}, {"name", path}, {"link", link}});
}

void KestrowWindow::type(const std::string& text) {
  request({{"op", "type"}, {"text", text}});
}

void KestrowWindow::dragText(const std::string& path, int from, int to) {
  settle();
  request({{"op", "dragText"}, {"name", path}, {"from", from}, {"to", to}});
}

bool KestrowWindow::chooseFile(const std::string& path, std::chrono::milliseconds limit) {
  bool answered = false;
  if (!waitUntil(
          [&] {
            // The dialog may not be open yet, so the choice is retried until the driver reports a
            // dialog it answered.
            return answered = request({{"op", "chooseFile"}, {"path", path}}).value("shown", false);
          },
          limit))
    return false;
  // Answered: the dialog closes, and another one would be a second question.
  return answered && waitUntil([&] { return !request({{"op", "fileDialog"}}).value("shown", false); }, limit);
}

void KestrowWindow::key(const std::string& sequence) {
  request({{"op", "key"}, {"key", sequence}});
}

void KestrowWindow::wheel(const std::string& path, int dy) {
  request({{"op", "wheel"}, {"name", path}, {"dy", dy}});
}

void KestrowWindow::reveal(const std::string& scroller, const std::string& path) {
  // The page stack's height, read once, is the visible bound for every turn.
  const auto window = find("pageStack");
  settle();
  for (int turn = 0; turn < 40; ++turn) {
    const auto control = find(path);
    if (!control.found) throw std::runtime_error(name() + ": no control named " + path);
    if (control.y >= 0 && control.y + control.height <= window.height) return;
    // 120 is one wheel notch; a positive dy is used when the control lies above the window.
    wheel(scroller, control.y < 0 ? 120 : -120);
    // The list starts moving on a later frame; then it comes to rest.
    waitUntil([&] { return find(path).y != control.y; }, 1s);
    waitUntil([&] { return !find(scroller).moving; }, 5s);
  }
  throw std::runtime_error(name() + ": " + path + " never scrolled into the window");
}

std::string KestrowWindow::clipboard() {
  return request({{"op", "clipboard"}}).value("text", std::string());
}

void KestrowWindow::copyElsewhere(const std::string& text) {
  request({{"op", "copy"}, {"text", text}});
}

void KestrowWindow::copyPictureElsewhere(const fs::path& file, const std::string& type) {
  request({{"op", "copyImage"}, {"file", file.string()}, {"type", type}});
}

void KestrowWindow::minimize() {
  request({{"op", "minimize"}});
}

void KestrowWindow::restore() {
  request({{"op", "restore"}});
}

bool KestrowWindow::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition runs before any sleep, so one already true returns at once, and it runs at least
  // once even with a zero limit. Exceptions from it pass through, which connectDriver relies on.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

bool KestrowWindow::waitFor(const std::string& path, const std::string& text,
                            std::chrono::milliseconds limit) {
  return waitUntil(
      [&] {
        const auto control = find(path);
        // An empty text means only visibility is checked.
        return control.visible && (text.empty() || control.text == text);
      },
      limit);
}

std::string KestrowWindow::waitForToast(std::chrono::milliseconds limit) {
  std::string text;
  waitUntil(
      [&] {
        const auto toast = find("toastText");
        // Keeps the first non-empty text seen; an empty string means no toast appeared within the
        // limit.
        if (toast.visible) text = toast.text;
        return !text.empty();
      },
      limit);
  return text;
}

void KestrowWindow::shot(const std::string& step) {
  settle();
  const auto folder = screenshotFolder();
  fs::create_directories(folder);
  char number[16];
  // Numbers count per window, two digits wide: the third shot of step "flooded" is named
  // name()-03-flooded.png.
  std::snprintf(number, sizeof(number), "%02d", ++_shots);
  request({{"op", "shot"}, {"file", (folder / (name() + "-" + number + "-" + step + ".png")).string()}});
}

std::vector<std::string> KestrowWindow::unnamedControls() {
  std::vector<std::string> out;
  const auto answer = request({{"op", "unnamed"}});
  for (const auto& n : answer["names"]) out.push_back(n.get<std::string>());
  return out;
}

std::vector<std::string> KestrowWindow::plainButtons() {
  settle();
  std::vector<std::string> out;
  // Kept: a loop over a part of the temporary answer would read it after its end.
  const auto answer = request({{"op", "plainButtons"}});
  for (const auto& n : answer["names"]) out.push_back(n.get<std::string>());
  return out;
}

int KestrowWindow::shownCount(const std::string& name) {
  int count = 0;
  // Held: a loop over a member of the temporary answer would read it after its end.
  const auto answer = request({{"op", "names"}});
  for (const auto& shown : answer["names"]) {
    const auto entry = shown.get<std::string>();
    // Counts an exact entry or one that begins "name = ", so "Bob" matches "Bob = x" but not
    // "Bobby".
    if (entry == name || entry.rfind(name + " = ", 0) == 0) ++count;
  }
  return count;
}

std::vector<std::string> KestrowWindow::keyboardFaults() {
  settle();
  std::vector<std::string> out;
  // Kept: a loop over a part of the temporary answer would read it after its end.
  const auto answer = request({{"op", "keyboard"}});
  for (const auto& n : answer["faults"]) out.push_back(n.get<std::string>());
  return out;
}

std::vector<std::string> KestrowWindow::readerFaults(const std::vector<std::string>& texts,
                                                     const std::map<std::string, std::string>& controlTexts) {
  settle();
  std::vector<std::string> out;
  Json controls = Json::array();
  // The map becomes an array of {name, text} objects, in key order.
  for (const auto& [name, text] : controlTexts) controls.push_back({{"name", name}, {"text", text}});
  // Kept: a loop over a part of the temporary answer would read it after its end.
  const auto answer = request({{"op", "reader"}, {"texts", texts}, {"controls", controls}});
  for (const auto& n : answer["faults"]) out.push_back(n.get<std::string>());
  return out;
}

void KestrowWindow::pressForReader(const std::string& path) {
  settle();
  request({{"op", "press"}, {"name", path}});
}

std::string KestrowWindow::focused() {
  return request({{"op", "focused"}}).value("name", std::string());
}

std::string KestrowWindow::focusPath() {
  return request({{"op", "focused"}}).value("path", std::string());
}

bool KestrowWindow::focusShown() {
  return request({{"op", "focused"}}).value("shown", false);
}

bool KestrowWindow::focusInPopup() {
  return request({{"op", "focused"}}).value("inPopup", false);
}

bool KestrowWindow::focusMarked() {
  return request({{"op", "focused"}}).value("marked", false);
}

bool KestrowWindow::tabTo(const std::string& name) {
  settle();
  // The focus is on the control when its own name is the path's last one and the path's other names
  // are those of items it lies in, in order.
  const auto segments = [](const std::string& path) {
    std::vector<std::string> out;
    std::stringstream in(path);
    for (std::string segment; std::getline(in, segment, '/');)
      if (!segment.empty()) out.push_back(segment);
    return out;
  };
  const auto wanted = segments(name);
  const auto onIt = [&] {
    const auto focus = request({{"op", "focused"}});
    // A control the focus came back to unmarked (a dialog it opened closed) is reached when Tab
    // comes round to it again.
    if (!focus.value("marked", false)) return false;
    const auto lying = segments(focus.value("path", std::string()));
    // The focused control's own name must be the last segment of both paths.
    if (wanted.empty() || lying.empty() || lying.back() != wanted.back()) return false;
    auto at = lying.begin();
    // The other wanted segments must then appear in the focus path in the same order, gaps
    // allowed: "sendTab/scanButton" matches "pageStack/sendTab/list/scanButton".
    for (const auto& segment : wanted) {
      at = std::find(at, lying.end(), segment);
      if (at == lying.end()) return false;
      ++at;
    }
    return true;
  };
  // At most 80 Tab presses, with one last check after the final press.
  for (int press = 0; press < 80; ++press) {
    if (onIt()) return true;
    key("Tab");
  }
  return onIt();
}

std::string KestrowWindow::shownNames() {
  // Used inside error messages, so it never throws: the send is unchecked and the parse has
  // exceptions turned off.
  if (_socket < 0) return "(not running)";
  const auto line = Json{{"op", "names"}}.dump() + "\n";
  ::send(_socket, line.data(), line.size(), MSG_NOSIGNAL);
  pollfd p{_socket, POLLIN, 0};
  // Pending bytes from _buffer start the reply, and whatever follows its newline goes back there
  // for the next request.
  std::string reply = _buffer;
  _buffer.clear();
  // Each wait is at most 5 seconds; a closed socket or silence ends it with "(no answer)".
  while (reply.find('\n') == std::string::npos && ::poll(&p, 1, 5000) > 0) {
    char chunk[4096];
    const auto got = ::recv(_socket, chunk, sizeof(chunk), 0);
    if (got <= 0) break;
    reply.append(chunk, static_cast<std::size_t>(got));
  }
  const auto newline = reply.find('\n');
  if (newline == std::string::npos) return "(no answer)";
  _buffer = reply.substr(newline + 1);
  const auto answer = Json::parse(reply.substr(0, newline), nullptr, false);
  std::string out;
  if (answer.is_object() && answer.contains("names"))
    for (const auto& n : answer["names"]) out += "\n  " + n.get<std::string>();
  return out;
}

}  // namespace kestrow::acceptance
