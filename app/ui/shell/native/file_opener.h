#pragma once

#include <QString>
#include <QUrl>

#include "shell/native/desktop_launcher.h"

namespace kestrow {

// Opening and revealing files and folders, and opening web pages in the browser. Reports nothing
// to the user; outcomes are logged.
class FileOpener {
 public:
  explicit FileOpener(DesktopLauncher& launcher) : _launcher(launcher) {}

  // Shows the file selected in the file manager; when the file manager cannot (no FileManager1
  // service), opens the folder that holds it.
  void revealFileInSystem(const QString& path);
  void openFile(const QString& path) { revealFileInSystem(path); }
  // Opens the folder with the default application; a "/" is added unless the path ends with one.
  bool openFolder(const QString& path);
  bool openDocumentsDirectory(const QString& documentsPath) { return openFolder(documentsPath); }
  // Only http and https addresses are handed to the browser.
  bool openWebPage(const QUrl& url);

 private:
  DesktopLauncher& _launcher;
};

}  // namespace kestrow
