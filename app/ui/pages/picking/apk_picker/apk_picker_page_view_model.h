#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>

#include "bridge/state_mirror.h"
#include "core/features/picking/app_picker.h"

namespace kestrow {

class CoreLoop;

// The app picker page's view model: the query, the two switches and the listed applications, mirrored
// from AppPickerVm; every operation is posted to the core loop.
class ApkPickerPageViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString query READ query NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(QVariantList apps READ apps NOTIFY changed)
  Q_PROPERTY(bool excludeSystemApps READ excludeSystemApps NOTIFY changed)
  Q_PROPERTY(bool excludeAppsWithoutLaunchIntent READ excludeAppsWithoutLaunchIntent NOTIFY changed)

 public:
  // Without a core view model (a page opened outside the app) the page keeps loading.
  ApkPickerPageViewModel(CoreLoop* loop, std::shared_ptr<AppPickerVm> vm, QObject* parent = nullptr);
  ~ApkPickerPageViewModel() override;

  QString query() const { return QString::fromStdString(_state->param.query); }
  bool loading() const { return !_state->apps.has_value(); }
  int count() const { return _state->apps ? static_cast<int>(_state->apps->size()) : 0; }
  // Each {name, packageName, details ("12.0 MB • v1.2"), path}.
  QVariantList apps() const;
  bool excludeSystemApps() const { return !_state->param.includeSystemApps; }
  bool excludeAppsWithoutLaunchIntent() const { return _state->param.onlyAppsWithLaunchIntent; }

  Q_INVOKABLE void setQuery(const QString& query);
  Q_INVOKABLE void toggleSystemApps();
  Q_INVOKABLE void toggleLaunchIntent();
  Q_INVOKABLE void pick(int index);

 signals:
  void changed();

 private:
  void post(std::function<void(AppPickerVm&)> call);
  // Runs a step of the core view model as a coroutine on the core loop.
  void spawn(std::function<boost::asio::awaitable<void>(AppPickerVm&)> step);

  CoreLoop* _loop;
  std::shared_ptr<AppPickerVm> _vm;
  std::unique_ptr<StateMirror<AppPickerState>> _mirror;
  std::shared_ptr<const AppPickerState> _state;
};

}  // namespace kestrow
