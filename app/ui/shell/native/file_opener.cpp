/*
 * Turns paths and addresses into launcher requests. Revealing asks the file manager to select the
 * file and falls back to opening its folder. Opening a folder adds a trailing slash to the path.
 * Web pages are checked before the launcher sees them.
 */
#include "shell/native/file_opener.h"

#include <QDir>
#include <QFileInfo>

#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& fileOpenerLog() {
  return Logger::named("OpenFolder");
}

}  // namespace

void FileOpener::revealFileInSystem(const QString& path) {
  if (path.isEmpty() || path.startsWith("content://")) return;
  const QString absolute = QFileInfo(path).absoluteFilePath();
  const QString folder = QFileInfo(absolute).absolutePath();
  _launcher.showItems({QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)}, [this, folder](bool ok) {
    if (!ok) openFolder(folder);
  });
}

bool FileOpener::openFolder(const QString& path) {
  // Storage URIs of mobile systems are not folders here.
  if (path.isEmpty() || path.startsWith("content://")) return false;
  const QString folder = path.endsWith('/') ? path : path + '/';
  const bool ok = _launcher.openUrl(QUrl::fromLocalFile(folder));
  fileOpenerLog().info("Open folder result: " + std::string(ok ? "done" : "error") +
                       ", path: " + folder.toStdString());
  return ok;
}

bool FileOpener::openWebPage(const QUrl& url) {
  const auto scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "https" && scheme != "http") || url.host().isEmpty()) {
    fileOpenerLog().warning("Refused to open a web page that is not an http address: " +
                            url.toString().toStdString());
    return false;
  }
  return _launcher.openUrl(url);
}

}  // namespace kestrow
