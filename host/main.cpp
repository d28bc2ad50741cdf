// Kestrow: the host program. It builds the application object, the main window's plug-in registry
// and the delegate that queues the files and texts opened with the program, then hands over to the
// app's entry routine.
#include <QApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <utility>

#include "core/runtime/log_util.h"
#include "core/runtime/logger.h"
#include "core/runtime/memory_arenas.h"
#include "host_delegate.h"
#include "main_host_window.h"
#include "pending_items.h"
#include "shell/app.h"
#include "status_item.h"

int main(int argc, char* argv[]) {
  kestrow::useOneMemoryArena();
  // The maker's web pages show in an embedded browser engine, which shares its graphics context with
  // the window's; this must be said before the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QApplication::setApplicationName("Kestrow");
  QApplication::setOrganizationName("Kestrow");
  QApplication::setQuitOnLastWindowClosed(false);  // the window hides to the tray

  // An installed program reads its resources from the share folder of its prefix, not from the source
  // tree it was built from.
  const auto installed = QCoreApplication::applicationDirPath() + "/../share/kestrow/resources";
  if (qEnvironmentVariableIsEmpty("KESTROW_RESOURCES_DIR") && QFileInfo(installed + "/i18n").isDir()) {
    qputenv("KESTROW_RESOURCES_DIR", QFileInfo(installed).canonicalFilePath().toUtf8());
  }

  // The host's end and the user interface's end of the channels.
  kestrow::channel::BinaryMessenger messenger, appMessenger;
  kestrow::channel::BinaryMessenger::connect(messenger, appMessenger);

  kestrow::GroupDefaults defaults(kestrow::GroupDefaults::defaultDirectory(), kestrow::PendingItems::suite);
  kestrow::MainHostWindow window(messenger, defaults);
  kestrow::StatusItem statusItem;
  kestrow::HostDelegate delegate(defaults, window, statusItem, [](std::function<void()> fn) {
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(fn));
  });

  std::vector<std::string> args;
  for (const auto& a : QApplication::arguments().mid(1)) args.push_back(a.toStdString());
  // The files on the command line (a file manager's "open with", a second start) are open-file
  // requests: they go to the queue on disk first, so a crash before the interface took them loses
  // nothing, and a second start hands over only its flags; the running instance finds the files in
  // the queue.
  // A queue that cannot be used (an unwritable or full data folder) stops none of this: the files are
  // left out and named, and the interface tells the person once it asks for them.
  const auto requests = kestrow::openRequests(args);
  const auto leftOut = delegate.openFiles(requests.files);
  for (const auto& text : requests.texts) delegate.openContents(text);
  delegate.applicationDidFinishLaunching(messenger);

  // Another start of the program appends to the queue: its file is replaced by a rename, so the
  // folder is what is watched (when it could be made).
  QFileSystemWatcher watcher;
  if (const auto folder = QString::fromStdString(defaults.file().parent_path().string());
      QFileInfo(folder).isDir())
    watcher.addPath(folder);
  // One write of another start reports several changes of the folder (its temporary file, the rename):
  // they are read as one, on the next turn of the loop.
  bool reloadPending = false;
  QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &watcher, [&defaults, &reloadPending] {
    if (std::exchange(reloadPending, true)) return;
    QTimer::singleShot(0, QCoreApplication::instance(), [&defaults, &reloadPending] {
      reloadPending = false;
      try {
        defaults.reload();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "The queue of opened files could not be read: %s\n", e.what());
      }
    });
  });

  QStringList appArguments;
  for (const auto& flag : kestrow::flagArguments(args)) appArguments << QString::fromStdString(flag);
  const int exitCode = kestrow::App::run(appArguments, appMessenger);
  // The log file is opened by the entry routine, after the files were queued: the paths that could
  // not be are named there now. A second start returns as soon as it has handed over.
  if (!leftOut.empty()) {
    std::string names;
    for (const auto& path : leftOut) names += (names.empty() ? "" : "; ") + path;
    kestrow::Logger::named("Bookmarks")
        .warning("Could not add " + std::to_string(leftOut.size()) + " of " +
                 std::to_string(requests.files.size()) + " opened paths: " + names);
    kestrow::LogUtil::flush();
  }
  return exitCode;
}
