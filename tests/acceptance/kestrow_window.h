#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kestrow::acceptance {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Where the pictures of the running test go: <build>/tests/acceptance/screenshots/<test>/.
fs::path screenshotFolder();

// What the window shows of one control.
struct Control {
  bool found = false;
  bool visible = false;
  bool enabled = false;
  bool checked = false;
  bool busy = false;    // a page stack in a transition
  bool moving = false;  // a list still scrolling
  std::string text;
  // What a picture shows (the address it was given) and what a screen reader calls the control.
  std::string source;
  std::string name;
  double x = 0, y = 0, width = 0, height = 0;  // in the window
};

// One real Kestrow program, started as a person starts it (the built binary, its own fresh home with
// the consent already given), inside a network namespace, and driven through its window by the
// window driver the test preloads (window_driver/window_driver.h): controls are found by name, clicked
// and typed into with real input events, and read back from the screen.
// Each step can end with a picture of the window in the build folder.
class KestrowWindow {
 public:
  struct Options {
    std::string name;                   // the device's alias, and the label of its pictures
    std::string netns;                  // empty: the namespace of the test
    Json preferences = Json::object();  // added to the consent in preferences.json
    std::vector<std::string> arguments;
  };

  explicit KestrowWindow(Options options);
  ~KestrowWindow();
  KestrowWindow(const KestrowWindow&) = delete;
  KestrowWindow& operator=(const KestrowWindow&) = delete;

  // Starts the program and waits for its window driver and its home page.
  void start();
  // Starts the program and waits for its window driver only, whatever its first window shows.
  void launch();
  // Quits like the tray's quit (SIGTERM) and waits for the process.
  void stop();
  // How the last run that stop() ended went: its exit code, or -1 when a signal ended it.
  int exitCode() const { return _exitCode; }
  // Starts the program once more with these arguments and waits for it to end; its exit code.
  int runAgain(const std::vector<std::string>& arguments);

  const fs::path& home() const { return _home.path(); }
  fs::path documents() const { return home() / "Documents"; }
  fs::path log() const { return documents() / "velmora_logs.txt"; }
  const std::string& name() const { return _options.name; }
  // The running program's process id (its GUI thread's too); -1 when it does not run.
  pid_t pid() const { return _pid; }

  Control find(const std::string& path);
  std::string text(const std::string& path) { return find(path).text; }
  bool shows(const std::string& path) { return find(path).visible; }
  // The text the control draws, each line read from left to right as a person reads the screen
  // (whatever order the characters have in the string), its lines joined by spaces.
  std::string drawn(const std::string& path);
  // Where in its box the control draws something (pixels other than its background), in the window;
  // not found when it draws nothing.
  Control ink(const std::string& path);
  // Clicks the control at its centre once the pages stand still, as a person waits for them; fails the
  // test when it is missing, hidden or disabled.
  void click(const std::string& path);
  // Clicks the link to `link` where the text `path` draws it, as click does a control.
  void clickLink(const std::string& path, const std::string& link);
  // Waits until no page or popup is in a transition.
  void settle();
  void type(const std::string& text);
  // Selects characters `from` to `to` of a text by dragging the mouse along them.
  void dragText(const std::string& path, int from, int to);
  // Waits for the file dialog the program opens and chooses the file there by typing its path; false
  // when no dialog came, or it stayed open, within `limit`.
  bool chooseFile(const std::string& path, std::chrono::milliseconds limit = std::chrono::seconds(10));
  void key(const std::string& sequence);
  void wheel(const std::string& path, int dy);
  // Scrolls `scroller` with the wheel until the control lies inside the window.
  void reveal(const std::string& scroller, const std::string& path);
  std::string clipboard();
  // Puts a text on the desktop's clipboard, as another program would when the person copies there.
  void copyElsewhere(const std::string& text);
  // Puts a picture file's bytes on the clipboard under `type`, as an image viewer does when the person
  // copies the picture there.
  void copyPictureElsewhere(const fs::path& file, const std::string& type = "image/png");
  // Minimises the window and brings it back, as the desktop's title bar and task bar do.
  void minimize();
  void restore();
  // Waits until the control is shown (and, if asked, shows `text`); false after `limit`.
  bool waitFor(const std::string& path, const std::string& text = "",
               std::chrono::milliseconds limit = std::chrono::seconds(20));
  bool waitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Waits for the toast and answers its text; empty when none came within `limit`.
  std::string waitForToast(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Saves a picture of the window as <build>/screenshots/<test>/<name>-<nn>-<step>.png.
  void shot(const std::string& step);
  // The shown controls a screen reader could call only by a symbol ("✕") or by nothing.
  std::vector<std::string> unnamedControls();
  // The shown buttons that the toolkit's style draws rather than the application ("DECLINE" in the
  // style's capitals and its grey, beside the application's buttons).
  std::vector<std::string> plainButtons();
  // Tabs through the screen shown: what a person on the keyboard or with a screen reader misses there
  // (a control Tab never reaches, or reaches outside the window; a control or dialog without a name).
  std::vector<std::string> keyboardFaults();
  // Reads the screen shown as a screen reader does, through the accessible interfaces Qt hands it: what
  // it is told is shown but a person does not see, what it cannot name, names read with direction
  // marks, which of `texts` (shown on the screen) it cannot read at all, and which text of
  // `controlTexts` (control -> text) the control itself does not read with its name.
  std::vector<std::string> readerFaults(const std::vector<std::string>& texts = {},
                                        const std::map<std::string, std::string>& controlTexts = {});
  // Presses the control as a screen reader does, through its accessible interface's Press action, once
  // the pages stand still; fails the test when it does not offer one.
  void pressForReader(const std::string& path);
  // The name of the control the keyboard's focus is on (or of the nearest named item it lies in).
  std::string focused();
  // The names of the named items the keyboard's focus lies in, outermost first, joined by "/"
  // ("pageStack/tabPages/tab1/deviceTile0"); empty when nothing has the focus.
  std::string focusPath();
  // Whether the control with the keyboard's focus is shown: not on a hidden tab or page, nor in a list's
  // row kept aside for reuse.
  bool focusShown();
  // Whether the keyboard's focus is in a dialog, menu or other popup.
  bool focusInPopup();
  // Whether the control with the keyboard's focus shows that it has it: a control the mouse or the
  // program gave the focus shows no mark (and Enter does not press it).
  bool focusMarked();
  // Presses Tab until the focus is on this control, marked (a path as find() takes:
  // "historyRow0/infoButton"); false when it never comes.
  bool tabTo(const std::string& name);
  // The names of the controls shown, for failure messages.
  std::string shownNames();
  // How many shown controls carry this name (two dialogs of one kind stacked count two).
  int shownCount(const std::string& name);
  // What the program has written to its console about its QML since the last call: every warning of
  // the QML engine (a failed binding, a property it could not set, a component that did not load) and
  // every console message of a QML file. Stopping the program fails the test on any.
  std::vector<std::string> newQmlWarnings();

 private:
  Json request(const Json& request);
  void spawn(const std::vector<std::string>& arguments, bool driven);
  void connectDriver();

  Options _options;
  testing::TempDir _home{"kestrow-acceptance"};
  fs::path _socketPath;
  pid_t _pid = -1;
  int _exitCode = -1;
  int _socket = -1;
  std::string _buffer;
  int _shots = 0;
  // How much of each console file newQmlWarnings() has read already.
  std::map<std::string, std::size_t> _consoleRead;
};

}  // namespace kestrow::acceptance
