/*
 * Checks the log-in address once at construction and logs it without its query. For each
 * navigation it asks the flow whether the address is the success page; only then is startLogIn
 * posted to the core loop with the parsed parameters. Posted tasks capture the shared flow, so it
 * stays alive until they run. On destruction, dispose is posted while the loop still runs.
 */
#include "pages/account/login_mac/web_login_view_model.h"

#include <QUrl>

#include "bridge/navigator.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/logger.h"

namespace kestrow {

WebLoginViewModel::WebLoginViewModel(CoreLoop* loop, std::shared_ptr<WebLoginFlow> flow, Navigator* navigator,
                                     QString url, QObject* parent)
    : QObject(parent), _loop(loop), _flow(std::move(flow)), _navigator(navigator), _url(std::move(url)) {
  Logger::named("LoginMacDialog").info("LoginPcPage initState");
  if (!loadable()) {
    Logger::named("LoginMacDialog")
        .warning("initPlatformState, error=the address cannot be loaded: \"" +
                 LoginSuccessAddress::withoutQuery(_url.toStdString()) + "\"");
  }
}

WebLoginViewModel::~WebLoginViewModel() {
  // The task captures the flow by shared pointer, so the flow outlives this view model until the
  // core has disposed it.
  if (_loop && _flow && _loop->running()) _loop->post([flow = _flow] { flow->dispose(); });
}

bool WebLoginViewModel::loadable() const {
  const QUrl parsed(_url, QUrl::StrictMode);
  return parsed.isValid() && !parsed.scheme().isEmpty();
}

bool WebLoginViewModel::acceptNavigation(const QString& url) {
  const auto text = url.toStdString();
  Logger::named("LoginMacDialog").info("url=" + LoginSuccessAddress::withoutQuery(text));
  if (!_flow) return true;
  auto parameters = _flow->successParameters(text);
  if (!parameters) return true;
  if (_loop) {
    _loop->post([flow = _flow, parameters = std::move(*parameters)]() mutable {
      flow->startLogIn(std::move(parameters));
    });
  }
  // Returning false keeps the web view off the success page; with no loop the log-in is not
  // started, but the page is still stopped.
  return false;
}

void WebLoginViewModel::close() {
  if (_navigator) _navigator->closePageOf(this);
}

}  // namespace kestrow
