/*
 * Drives the in-app web page. A single-shot step timer advances WebPageProgress and is re-armed
 * while step reports more to do. pageFinished marks the load finished and starts a settle timer,
 * whose timeout settles the bar. Each progress change emits progressChanged so QML re-reads
 * progress. Navigations are sorted by the host lock into going on, opening outside, or stopping,
 * and close stops both timers before closing the page through the navigator.
 */
#include "pages/account/web_view_kf/web_view_kf_view_model.h"

#include "bridge/navigator.h"
#include "core/features/account/login_success_address.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& webViewKfViewModelLog() {
  return Logger::named("WebViewKfPage");
}

}  // namespace

WebViewKfViewModel::WebViewKfViewModel(Navigator* navigator, QString title, QString url, WebPageHostLock lock,
                                       OpenOutside openOutside, QObject* parent)
    : QObject(parent),
      _navigator(navigator),
      _title(std::move(title)),
      _url(std::move(url)),
      _lock(std::move(lock)),
      _openOutside(std::move(openOutside)) {
  _stepTimer.setSingleShot(true);
  _stepTimer.setInterval(static_cast<int>(WebPageProgress::stepInterval.count()));
  connect(&_stepTimer, &QTimer::timeout, this, &WebViewKfViewModel::step);
  _settleTimer.setSingleShot(true);
  _settleTimer.setInterval(static_cast<int>(WebPageProgress::finishedPause.count()));
  connect(&_settleTimer, &QTimer::timeout, this, [this] {
    _progress.settle();
    emit progressChanged();
  });
  // The bar starts creeping at once, before the page reports that loading started.
  _stepTimer.start();
}

WebViewKfViewModel::~WebViewKfViewModel() {
  _progress.close();
}

void WebViewKfViewModel::step() {
  const bool more = _progress.step();
  emit progressChanged();
  // Re-armed only while more steps remain, so the single-shot timer forms a chain that ends by
  // itself.
  if (more) _stepTimer.start();
}

bool WebViewKfViewModel::acceptNavigation(const QString& url) {
  switch (_lock.decide(url.toStdString())) {
    case WebPageHostLock::Decision::proceed:
      return true;
    case WebPageHostLock::Decision::openOutside:
      webViewKfViewModelLog().info("拦截的 URL: " + LoginSuccessAddress::withoutQuery(url.toStdString()));
      if (_openOutside) _openOutside(url);
      return false;
    case WebPageHostLock::Decision::stop:
      // Only the first 64 characters of a non-web address are logged.
      webViewKfViewModelLog().info("Stopped a navigation that is not a web address: " +
                                   url.left(64).toStdString());
      return false;
  }
  // Reached only for a decision outside the three handled cases; the navigation then goes on.
  return true;
}

void WebViewKfViewModel::pageStarted(const QString& url) {
  webViewKfViewModelLog().info("url = " + url.toStdString());
}

void WebViewKfViewModel::pageFinished() {
  _progress.finished();
  emit progressChanged();
  _settleTimer.start();
}

void WebViewKfViewModel::close() {
  _progress.close();
  // Stopping both timers keeps a pending timeout from advancing or settling the bar after close.
  _stepTimer.stop();
  _settleTimer.stop();
  if (_navigator) _navigator->closePageOf(this);
}

}  // namespace kestrow
