#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QFileDialog;
class QLocalServer;
class QLocalSocket;
class QQuickItem;
class QQuickWindow;

namespace kestrow {

// The acceptance tests' hand on the running program, in a library of the tests that they load into
// the shipped program (LD_PRELOAD): the program itself neither links nor knows it. With
// KESTROW_WINDOW_DRIVER naming a socket path, the library waits for the program's main window and
// then listens there on the GUI thread for one JSON request per line and answers one JSON line each.
// A test uses it as a person uses the window: it finds a control by its `objectName`
// ("receivePage/acceptButton" looks inside the item named "receivePage"), reads what the control
// shows, clicks it and types through the window's own input path, and takes pictures of the window.
// It reads and changes no state of its own: everything goes through the screen.
//
//   {"op":"find","name":"acceptButton"}  -> {"found":true,"visible":true,"text":"Accept",...}
//   {"op":"click","name":"acceptButton"} -> {"ok":true}
//   {"op":"clickLink","name":"shareLink","link":"share"} clicks the link of that address in a text
//   {"op":"type","text":"hello"}          {"op":"key","key":"Escape"}
//   {"op":"dragText","name":"message0/messageText","from":4,"to":9} drags the mouse along a text from
//   one character to another; {"op":"chooseFile","path":"/tmp/a.pdf"} -> {"shown":true} types the path
//   into the file dialog the program opened and presses Enter ({"shown":false} while none is open);
//   {"op":"fileDialog"} -> {"shown":true} while the program shows one
//   {"op":"wheel","name":"settingsList","dy":-120}
//   {"op":"shot","file":"/tmp/step.png"}  {"op":"names"}  {"op":"idle"} (no transition running)
//   {"op":"unnamed"} lists the shown controls whose accessible name (or text) has no word in it
//   {"op":"plainButtons"} lists the shown buttons that the toolkit's style draws, not the application
//   {"op":"keyboard"} tabs through the screen shown and lists what a keyboard or screen reader user
//   misses there (keyboard_audit.h); {"op":"focused"} names the control the keyboard's focus is on
//   {"op":"reader","texts":["1234"],"controls":[{"name":"railItem2","text":"1 unread"}]} walks the
//   accessibility tree a screen reader reads and lists what it is told wrongly there, or misses: a text
//   shown, or one that a control's own name or description must read (reader_audit.h)
//   {"op":"press","name":"shareLinkButton"} is a screen reader's Press on the control (reader_audit.h)
//   {"op":"drawn","name":"shareLink"} -> {"text":...} the text as drawn, each line read left to right
//   {"op":"ink","name":"pinRow/rowText"} -> {"x":...,"w":...} where in its box the control draws
//   {"op":"clipboard"} reads the clipboard; {"op":"copy","text":"..."} fills it as another program would
//   {"op":"minimize"} and {"op":"restore"} act on the window as the desktop's window manager does
//
// With KESTROW_WINDOW_SHOT=file.png[,delay-ms] it instead saves one picture of the first window the
// program shows (the start-up error screen, say) after the delay and quits the program.
class WindowDriver : public QObject {
  Q_OBJECT

 public:
  // Listening on `path` beside the window, as the window's child; null with a warning on stderr when
  // it cannot listen.
  static WindowDriver* listen(QQuickWindow* window, const QString& path);
  ~WindowDriver() override;

 private:
  WindowDriver(QQuickWindow* window, std::unique_ptr<QLocalServer> server);

  void accept();
  void readFrom(QLocalSocket* socket);
  QJsonObject handle(const QJsonObject& request);
  QJsonObject describe(const QString& path);
  QJsonObject click(const QString& path);
  QJsonObject clickLink(const QString& path, const QString& link);
  QJsonObject drawn(const QString& path);
  QJsonObject ink(const QString& path);
  QJsonObject wheel(const QString& path, int dy);
  QJsonObject type(const QString& text);
  QJsonObject dragText(const QString& path, int from, int to);
  QJsonObject chooseFile(const QString& path);
  // The desktop's file dialog the program shows, if any.
  static QFileDialog* openFileDialog();
  QJsonObject key(const QString& sequence);
  void walk(const std::function<void(QObject*)>& each);
  QJsonObject names();
  QJsonObject unnamed();
  QJsonObject plainButtons();
  bool idle();
  QQuickItem* findItem(const QString& path, QObject** found = nullptr);

  QPointer<QQuickWindow> _window;
  std::unique_ptr<QLocalServer> _server;
};

}  // namespace kestrow
