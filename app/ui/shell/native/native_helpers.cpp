#include "shell/native/native_helpers.h"

#include <QFileDialog>
#include <QFileInfo>

#include "core/runtime/log_util.h"
#include "core/shell/platform_checks.h"

namespace kestrow {

NativeHelpers::NativeHelpers(FileOpener& files, AutoStartHelper& autoStart, WindowHelper& window,
                             TrayHelper& tray, QString documentsPath, QObject* parent)
    : QObject(parent),
      _files(files),
      _autoStart(autoStart),
      _window(window),
      _tray(tray),
      _documentsPath(std::move(documentsPath)) {}

bool NativeHelpers::notWaylandDesktop() const {
  return checkPlatformIsNotWaylandDesktop();
}

bool NativeHelpers::openWebPage(const QString& url) {
  return _files.openWebPage(QUrl(url, QUrl::StrictMode));
}

QString NativeHelpers::pickDirectoryPath(const QString& title) {
  return QFileDialog::getExistingDirectory(nullptr, title, _documentsPath, QFileDialog::ShowDirsOnly);
}

bool NativeHelpers::revealLogFolder() {
  const auto file = LogUtil::exportLogFile();
  std::error_code ec;
  if (!file || !std::filesystem::exists(*file, ec)) {
    emit toastRequested(QStringLiteral("暂无日志"), 2, false);
    return false;
  }
  return _files.openFolder(QString::fromStdString(file->parent_path().string()));
}

}  // namespace kestrow
