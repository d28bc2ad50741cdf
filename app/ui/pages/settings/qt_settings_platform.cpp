/*
 * Answers the settings feature's platform questions: the context menu through the shell helpers,
 * network reachability through QNetworkInformation, and URL opening through a callback run on the
 * GUI thread. Reachability is loaded on the first `isNetConnected` call and then kept in
 * `_reachable` by the backend's signal; until then, or when no backend loads, the interface check
 * answers.
 */
#include "pages/settings/qt_settings_platform.h"

#include <QNetworkInformation>
#include <QPointer>

#include "bridge/gui_executor.h"
#include "core/shell/common_utils.h"
#include "core/shell/context_menu_helper.h"

namespace kestrow {
namespace {

// -1 means unknown and sends the caller to the interface check; every state other than unknown or
// disconnected counts as reachable.
int reachableOf(QNetworkInformation::Reachability reachability) {
  switch (reachability) {
    case QNetworkInformation::Reachability::Unknown:
      return -1;
    case QNetworkInformation::Reachability::Disconnected:
      return 0;
    default:
      return 1;
  }
}

}  // namespace

QtSettingsPlatform::QtSettingsPlatform(std::optional<AutoStartHelper> autoStart, OpenUrl openUrl,
                                       QObject* parent)
    : QObject(parent), _autoStart(std::move(autoStart)), _openUrl(std::move(openUrl)) {}

void QtSettingsPlatform::followReachability() {
  if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return;
  auto* info = QNetworkInformation::instance();
  _reachable = reachableOf(info->reachability());
  connect(info, &QNetworkInformation::reachabilityChanged, this,
          [this](QNetworkInformation::Reachability reachability) { _reachable = reachableOf(reachability); });
}

bool QtSettingsPlatform::isContextMenuEnabled() {
  return kestrow::isContextMenuEnabled();
}

bool QtSettingsPlatform::enableContextMenu() {
  return kestrow::enableContextMenu();
}

bool QtSettingsPlatform::disableContextMenu() {
  return kestrow::disableContextMenu();
}

bool QtSettingsPlatform::isNetConnected() {
  // The reachability backends are plug-ins (one of them brings GLib's GIO and its libraries), loaded on
  // the first question rather than at every start; until they answer, the interfaces decide.
  if (!_reachabilityAsked.exchange(true)) {
    QPointer<QtSettingsPlatform> self(this);
    guiExecutor()([self] {
      if (self) self->followReachability();
    });
  }
  // Read once, so the test and the comparison use the same value while the GUI thread may update
  // it.
  const int reachable = _reachable;
  return reachable < 0 ? CommonUtils::isNetConnected() : reachable == 1;
}

void QtSettingsPlatform::openUrl(const std::string& url) {
  QPointer<QtSettingsPlatform> self(this);
  // The URL is copied into the closure, and the callback runs on the GUI thread only while this
  // object still exists.
  guiExecutor()([self, url] {
    if (self && self->_openUrl) self->_openUrl(url);
  });
}

}  // namespace kestrow
