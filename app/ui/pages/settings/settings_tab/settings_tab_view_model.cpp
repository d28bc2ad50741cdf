/*
 * Bridges the settings screens to the core: a StateMirror copies each SettingsTabVm the controller
 * publishes into _vm and re-emits changed, every property reads from _vm, and every tap posts a
 * call onto the core loop. Without a loop or a controller no mirror is made, _vm keeps the default
 * state and taps do nothing. The constructor posts the controller's start and the destructor posts
 * its dispose, so both run on the core loop.
 */
#include "pages/settings/settings_tab/settings_tab_view_model.h"
#include "bridge/route_name.h"

#include "bridge/navigator.h"
#include "core/features/settings/language_choice.h"
#include "core/features/settings/settings_routes.h"
#include "core/runtime/core_loop.h"

namespace kestrow {
namespace {}  // namespace

SettingsTabViewModel::SettingsTabViewModel(CoreLoop* loop, Navigator* navigator,
                                           const LocaleSettings* locales,
                                           std::shared_ptr<SettingsTabController> controller, QObject* parent)
    : QObject(parent),
      _loop(loop),
      _navigator(navigator),
      _locales(locales),
      _controller(std::move(controller)),
      _vm(std::make_shared<const SettingsTabVm>()) {
  if (_loop && _controller) {
    _mirror = std::make_unique<StateMirror<SettingsTabVm>>(*_loop, *_controller);
    _vm = _mirror->state();
    connect(_mirror.get(), &StateMirrorBase::changed, this, [this] {
      _vm = _mirror->state();
      emit changed();
    });
    // The post captures the shared controller, so it stays alive until the call has run even if
    // the page is gone by then.
    _loop->post([controller = _controller] { controller->start(); });
  }
  _spin.setSingleShot(true);
  _spin.setInterval(restartSpinMs);
  connect(&_spin, &QTimer::timeout, this, [this] {
    _restarting = false;
    emit restartingChanged();
  });
}

SettingsTabViewModel::~SettingsTabViewModel() {
  // The mirror goes first, so no change reaches this object while it is being destroyed; dispose
  // is posted only while the loop still runs.
  _mirror.reset();
  if (_loop && _controller && _loop->running())
    _loop->post([controller = _controller] { controller->dispose(); });
}

QString SettingsTabViewModel::languageName() const {
  const auto& locale = _vm->settings.locale;
  if (!locale || !_locales) return {};
  return QString::fromStdString(LanguageChoice::humanName(*_locales, locale));
}

QString SettingsTabViewModel::pinText() const {
  // While showPwd is off the digits never leave the state; with it on, a missing PIN shows as an
  // empty string.
  if (!_vm->settings.showPwd) return QStringLiteral("****");
  return QString::fromStdString(_vm->settings.receivePin.value_or(""));
}

void SettingsTabViewModel::post(std::function<void(SettingsTabController&)> call) {
  if (!_loop || !_controller) return;
  _loop->post([controller = _controller, call = std::move(call)] { call(*controller); });
}

void SettingsTabViewModel::back() {
  if (_navigator) _navigator->pop();
}

void SettingsTabViewModel::tapLanguage() {
  post([](SettingsTabController& c) { c.tapLanguage(); });
}

void SettingsTabViewModel::editAlias() {
  post([](SettingsTabController& c) { c.editAlias(); });
}

void SettingsTabViewModel::tapServer() {
  // serverRunning reads the mirrored server state, so the choice between start and restart follows
  // the last state the core published.
  if (!serverRunning()) {
    post([](SettingsTabController& c) { c.startServer(); });
    return;
  }
  post([](SettingsTabController& c) { c.restartServer(); });
  _restarting = true;
  emit restartingChanged();
  _spin.start();  // a new tap within the second schedules another clear
}

void SettingsTabViewModel::stopServer() {
  if (!serverRunning()) return;
  post([](SettingsTabController& c) { c.stopServer(); });
}

void SettingsTabViewModel::toggleAutoFinish() {
  // The new value negates what the mirror holds at the tap, e.g. autoFinish false posts
  // setAutoFinish(true); the row changes only when the controller publishes it back.
  post([value = !autoFinish()](SettingsTabController& c) { c.setAutoFinish(value); });
}

void SettingsTabViewModel::toggleOpenPin() {
  post([on = !openPin()](SettingsTabController& c) { c.setOpenPin(on); });
}

void SettingsTabViewModel::toggleShowPwd() {
  post([value = !showPwd()](SettingsTabController& c) { c.setShowPwd(value); });
}

void SettingsTabViewModel::changePin() {
  post([](SettingsTabController& c) { c.changePin(); });
}

void SettingsTabViewModel::toggleQuickSave() {
  post([value = !quickSave()](SettingsTabController& c) { c.setQuickSave(value); });
}

void SettingsTabViewModel::openAbout() {
  // About and more are plain navigation and do not go through the controller.
  if (_navigator) _navigator->push(routeName(settingsRoutes::aboutPage));
}

void SettingsTabViewModel::checkForUpdate() {
  post([](SettingsTabController& c) { c.checkForUpdate(); });
}

void SettingsTabViewModel::openMore() {
  if (_navigator) _navigator->push(routeName(settingsRoutes::settingMorePage));
}

}  // namespace kestrow
