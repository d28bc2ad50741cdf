/*
 * Forwards QML requests to the file opener and to the autostart, window and tray helpers. It also
 * builds the maker's page addresses from the configuration given to setConfigs; until then the
 * address methods return empty and feedbackSuggestion returns false.
 */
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
  // Strict parsing makes a malformed address invalid, and openWebPage then refuses it.
  return _files.openWebPage(QUrl(url, QUrl::StrictMode));
}

QString NativeHelpers::pickDirectoryPath(const QString& title) {
  return QFileDialog::getExistingDirectory(nullptr, title, _documentsPath, QFileDialog::ShowDirsOnly);
}

bool NativeHelpers::china() const {
  // Answers false when no language source was given, so the non-China variant is chosen.
  return _sources.languageCode && Configs::isLocalChina(_sources.languageCode());
}

QString NativeHelpers::userAgreementUrl() const {
  return _configs ? QString::fromStdString(_configs->urlYhxy(china())) : QString();
}

QString NativeHelpers::privacyPolicyUrl() const {
  return _configs ? QString::fromStdString(_configs->urlYszc(china())) : QString();
}

QString NativeHelpers::customerServiceUrl() {
  if (!_configs) return {};
  // When no device-model source is set, nullopt is passed and urlKf decides the address.
  return QString::fromStdString(
      _configs->urlKf(_sources.deviceModel ? _sources.deviceModel() : std::nullopt));
}

bool NativeHelpers::feedbackSuggestion() {
  if (!_configs) return false;
  const auto url = _configs->urlFeedbook(china(), _sources.userCode ? _sources.userCode() : std::nullopt);
  return _files.openWebPage(QUrl(QString::fromStdString(url)));
}

bool NativeHelpers::revealLogFolder() {
  const auto file = LogUtil::exportLogFile();
  std::error_code ec;
  // A missing export, a file that does not exist, and an error from the existence check all count
  // as no log. Each of these shows the two-second toast and returns false.
  if (!file || !std::filesystem::exists(*file, ec)) {
    emit toastRequested(QStringLiteral("暂无日志"), 2, false);
    return false;
  }
  return _files.openFolder(QString::fromStdString(file->parent_path().string()));
}

}  // namespace kestrow
