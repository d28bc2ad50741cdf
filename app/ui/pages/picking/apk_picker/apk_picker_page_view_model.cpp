/*
 * Mirrors AppPickerVm's state for the app picker page and forwards each user action to it on the
 * core loop. A StateMirror publishes the core state as immutable shared snapshots; the getters
 * read only _state, replaced whole on each mirror change, so they see one consistent state. Plain
 * calls go through post, coroutine steps through spawn. Both capture the shared core view model,
 * so work in flight keeps it alive. Without a loop or core view model every action is a no-op.
 */
#include "pages/picking/apk_picker/apk_picker_page_view_model.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <filesystem>

#include "core/runtime/core_loop.h"
#include "core/util/readable_file_size.h"

namespace kestrow {

ApkPickerPageViewModel::ApkPickerPageViewModel(CoreLoop* loop, std::shared_ptr<AppPickerVm> vm,
                                               QObject* parent)
    : QObject(parent), _loop(loop), _vm(std::move(vm)), _state(std::make_shared<const AppPickerState>()) {
  // Returns before any mirror or load, so _state stays the default snapshot.
  if (!_loop || !_vm) return;
  _mirror = std::make_unique<StateMirror<AppPickerState>>(*_loop, *_vm);
  _state = _mirror->state();
  connect(_mirror.get(), &StateMirrorBase::changed, this, [this] {
    _state = _mirror->state();
    emit changed();
  });
  // The first load starts only after the mirror is connected, so its state changes reach the page.
  spawn([](AppPickerVm& vm) { return vm.load(); });
}

ApkPickerPageViewModel::~ApkPickerPageViewModel() {
  // The mirror goes first so no change signal reaches the page while it is being destroyed.
  _mirror.reset();
  // The core view model goes on the core loop, after anything still posted to it.
  if (_loop && _vm && _loop->running()) _loop->post([vm = std::move(_vm)] {});
}

QVariantList ApkPickerPageViewModel::apps() const {
  QVariantList out;
  if (!_state->apps) return out;
  for (const auto& app : *_state->apps) {
    // The size when the package file can be read; nothing otherwise.
    QString details;
    std::error_code error;
    // The error_code overload keeps a missing or unreadable package file from throwing.
    const auto size = std::filesystem::file_size(app.apkPath, error);
    // Without a version the details keep only the size and separator; without a readable size they
    // hold only the version.
    if (!error) details = QString::fromStdString(asReadableFileSize(static_cast<std::int64_t>(size))) + " • ";
    if (app.versionName) details += 'v' + QString::fromStdString(*app.versionName);
    out << QVariantMap{{"name", QString::fromStdString(app.name)},
                       {"packageName", QString::fromStdString(app.packageName)},
                       {"details", details},
                       {"path", QString::fromStdString(app.apkPath)}};
  }
  return out;
}

void ApkPickerPageViewModel::post(std::function<void(AppPickerVm&)> call) {
  if (!_loop || !_vm) return;
  // The shared core view model is captured by value, so the call still finds it if the page is
  // destroyed first.
  _loop->post([vm = _vm, call = std::move(call)] { call(*vm); });
}

void ApkPickerPageViewModel::setQuery(const QString& query) {
  post([text = query.toStdString()](AppPickerVm& vm) { vm.setQuery(text); });
}

void ApkPickerPageViewModel::spawn(std::function<boost::asio::awaitable<void>(AppPickerVm&)> step) {
  if (!_loop || !_vm) return;
  // The coroutine holds the core view model until it ends, even when the page has gone meanwhile.
  _loop->post([loop = _loop, vm = _vm, step = std::move(step)] {
    boost::asio::co_spawn(
        loop->context(),
        [vm, step]() -> boost::asio::awaitable<void> {
          // The step's awaitable is created inside the coroutine, whose frame keeps vm and step
          // captured until it completes.
          auto op = step(*vm);
          co_await std::move(op);
        },
        boost::asio::detached);
  });
}

void ApkPickerPageViewModel::toggleSystemApps() {
  spawn([](AppPickerVm& vm) { return vm.toggleSystemApps(); });
}

void ApkPickerPageViewModel::toggleLaunchIntent() {
  spawn([](AppPickerVm& vm) { return vm.toggleLaunchIntent(); });
}

void ApkPickerPageViewModel::pick(int index) {
  // The index is checked against the snapshot the view showed; the chosen app is copied so the
  // core loop works on it regardless of later snapshots.
  if (!_state->apps || index < 0 || index >= static_cast<int>(_state->apps->size())) return;
  post([app = (*_state->apps)[static_cast<std::size_t>(index)]](AppPickerVm& vm) { vm.pick(app); });
}

}  // namespace kestrow
