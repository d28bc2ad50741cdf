/*
 * Bridges the web share page's QML to its core view model. State snapshots arrive from the core
 * loop through a StateMirror, and take swaps each one in, feeds the request list model and raises
 * only the signals whose fields changed. Every user action and application-state change is posted
 * back to the core loop, with the core view model captured by shared pointer. Without a loop or
 * core view model, the page keeps its default state and every post is dropped. Destroying this
 * object stops the mirror and posts the core view model's dispose.
 */
#include "pages/webshare/web_share/web_share_page_view_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <utility>

#include "bridge/gui_executor.h"
#include "bridge/navigator.h"
#include "core/runtime/core_loop.h"

namespace kestrow {

WebSharePageViewModel::WebSharePageViewModel(CoreLoop* loop, Navigator* navigator,
                                             std::shared_ptr<WebSharePageVm> vm, QObject* parent)
    : QObject(parent),
      _loop(loop),
      _navigator(navigator),
      _vm(std::move(vm)),
      _state(std::make_shared<const WebSharePageState>()) {
  if (_loop && _vm) {
    // Browsers may come by the hundred: the page takes the newest state once a frame.
    _mirror = std::make_unique<StateMirror<WebSharePageState>>(*_loop, *_vm, Delivery::latest);
    // Taken once right away, so the first property reads show the current state rather than the
    // defaults.
    take(_mirror->state());
    connect(_mirror.get(), &StateMirrorBase::changed, this, [this] { take(_mirror->state()); });
  }
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::applicationStateChanged, this, &WebSharePageViewModel::onApplicationState);
  }
}

WebSharePageViewModel::~WebSharePageViewModel() {
  // The mirror goes first, so no late change can reach take while this object is being destroyed.
  // The posted lambda holds its own reference, which keeps the core view model alive until dispose
  // runs. A loop that is no longer running gets no post.
  _mirror.reset();
  if (_loop && _vm && _loop->running()) _loop->post([vm = _vm] { vm->dispose(); });
}

QString WebSharePageViewModel::phase() const {
  switch (_state->phase) {
    case WebSharePhase::initializing:
      return QStringLiteral("initializing");
    case WebSharePhase::running:
      return QStringLiteral("running");
    case WebSharePhase::stopping:
      return QStringLiteral("stopping");
    case WebSharePhase::error:
      return QStringLiteral("error");
  }
  // Reached only for a value outside the four enumerators; QML then sees an empty phase.
  return {};
}

QString WebSharePageViewModel::errorText() const {
  return QString::fromStdString(_state->errorText.value_or(""));
}

QVariantList WebSharePageViewModel::addresses() const {
  QVariantList out;
  for (const auto& a : _state->addresses) {
    out << QVariantMap{{"ip", QString::fromStdString(a.ip)},
                       {"url", QString::fromStdString(a.url)},
                       {"qrData", QString::fromStdString(a.qrData)},
                       {"wifi", a.wifi}};
  }
  return out;
}

void WebSharePageViewModel::take(std::shared_ptr<const WebSharePageState> next) {
  if (!next) return;
  // The old snapshot stays alive in previous for the comparisons below.
  const auto previous = std::exchange(_state, std::move(next));
  const auto& now = *_state;
  // The request model diffs its rows itself, so it receives every snapshot.
  _requests.update(now.requests);
  if (now.addresses != previous->addresses) emit addressesChanged();
  if (now.phase != previous->phase || now.errorText != previous->errorText ||
      now.hasShare != previous->hasShare || now.autoAccept != previous->autoAccept ||
      now.pin != previous->pin || now.pendingRequests != previous->pendingRequests ||
      now.transferInProgress != previous->transferInProgress) {
    emit changed();
  }
}

void WebSharePageViewModel::post(std::function<void(WebSharePageVm&)> call) {
  if (!_loop || !_vm) return;
  // Each posted call captures the shared pointer, so the core view model outlives this object
  // while calls are still queued.
  _loop->post([vm = _vm, call = std::move(call)] { call(*vm); });
}

void WebSharePageViewModel::firstFrame() {
  post([](WebSharePageVm& vm) { vm.start(); });
}

void WebSharePageViewModel::back() {
  // The navigator may be gone by the time the core answers. The callback therefore hops from the
  // core loop back to the GUI thread and checks the guard before popping.
  QPointer<Navigator> navigator(_navigator);
  post([navigator](WebSharePageVm& vm) {
    vm.back([navigator] {
      guiExecutor()([navigator] {
        if (navigator) navigator->pop();
      });
    });
  });
}

void WebSharePageViewModel::toggleAutoAccept() {
  post([](WebSharePageVm& vm) { vm.toggleAutoAccept(); });
}

void WebSharePageViewModel::accept(const QString& sessionId) {
  post([id = sessionId.toStdString()](WebSharePageVm& vm) { vm.accept(id); });
}

void WebSharePageViewModel::decline(const QString& sessionId) {
  post([id = sessionId.toStdString()](WebSharePageVm& vm) { vm.decline(id); });
}

void WebSharePageViewModel::copy(const QString& url, const QString& toast) {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(url);
  if (_navigator) _navigator->toast(toast);
}

void WebSharePageViewModel::onApplicationState(Qt::ApplicationState state) {
  // Each of the four Qt states maps to one lifecycle state. The initial inactive only applies to a
  // value outside those cases.
  AppLifecycleState lifecycle = AppLifecycleState::inactive;
  switch (state) {
    case Qt::ApplicationActive:
      lifecycle = AppLifecycleState::resumed;
      break;
    case Qt::ApplicationInactive:
      lifecycle = AppLifecycleState::inactive;
      break;
    case Qt::ApplicationHidden:
      lifecycle = AppLifecycleState::hidden;
      break;
    case Qt::ApplicationSuspended:
      lifecycle = AppLifecycleState::paused;
      break;
  }
  post([lifecycle](WebSharePageVm& vm) { vm.onLifecycle(lifecycle); });
}

}  // namespace kestrow
