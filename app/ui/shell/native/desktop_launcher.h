#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace kestrow {

// How the application hands files, folders and web pages to the desktop. Nothing here runs a
// program through a shell: paths travel as URLs or D-Bus arguments, never inside a command line.
class DesktopLauncher {
 public:
  virtual ~DesktopLauncher() = default;
  // Opens the URL with the default application (a folder in the file manager).
  virtual bool openUrl(const QUrl& url) = 0;
  // Asks the file manager to show these files selected in their folders. `done` runs later on the
  // GUI thread with whether the file manager took the request.
  virtual void showItems(const QStringList& fileUris, std::function<void(bool ok)> done) = 0;
};

// The real desktop: QDesktopServices, and the file manager's D-Bus interface
// (org.freedesktop.FileManager1 ShowItems) on the session bus.
class SystemDesktopLauncher final : public QObject, public DesktopLauncher {
  Q_OBJECT

 public:
  using QObject::QObject;
  bool openUrl(const QUrl& url) override;
  void showItems(const QStringList& fileUris, std::function<void(bool ok)> done) override;
};

}  // namespace kestrow
