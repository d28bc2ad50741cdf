#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>

#include "bridge/state_mirror.h"
#include "core/features/send/send_tab_state.h"

namespace kestrow {

class CoreLoop;
class Navigator;
class SendFeature;
class SelectionListModel;
class DeviceListModel;

// The send tab's view model: the selection panel's cells, the device tiles and the scan button,
// derived from the send feature's state; every operation is posted to the core loop.
class SendTabViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
  Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
  Q_PROPERTY(int gridHeight READ gridHeight NOTIFY changed)
  // The grid's height in the chat tab's lower form.
  Q_PROPERTY(int compactGridHeight READ compactGridHeight NOTIFY changed)
  Q_PROPERTY(bool gridScrolls READ gridScrolls NOTIFY changed)
  Q_PROPERTY(int fileCount READ fileCount NOTIFY changed)
  Q_PROPERTY(QString totalSize READ totalSize NOTIFY changed)
  Q_PROPERTY(QObject* items READ items CONSTANT)
  Q_PROPERTY(QObject* devices READ devices CONSTANT)
  Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
  Q_PROPERTY(bool showDeviceArea READ showDeviceArea NOTIFY changed)
  Q_PROPERTY(QVariantList addresses READ addresses NOTIFY changed)
  Q_PROPERTY(bool addressMenu READ addressMenu NOTIFY changed)
  Q_PROPERTY(QVariantList pickerOptions READ pickerOptions CONSTANT)

 public:
  struct Deps {
    CoreLoop* loop = nullptr;
    Navigator* navigator = nullptr;
    SendFeature* feature = nullptr;
    QString downloadPageUrl;
    // Off for a view of the selection alone (the chat tab's panel): the device tiles stay empty.
    bool devices = true;
  };
  // Without a feature (a view opened outside the app) the tab shows an empty selection and no device.
  explicit SendTabViewModel(Deps deps, QObject* parent = nullptr);
  ~SendTabViewModel() override;

  bool hasSelection() const { return !_state->selection->empty(); }
  QVariantList cells() const;
  int gridHeight() const;
  int compactGridHeight() const;
  bool gridScrolls() const;
  int fileCount() const { return static_cast<int>(_state->selection->size()); }
  QString totalSize() const;
  // Every item, for the selected-files page: a list model that changes by the rows that changed.
  QObject* items() const;
  // The device tiles: a list model that changes by the devices that came, went or changed.
  QObject* devices() const;
  int deviceCount() const;
  bool scanning() const { return _scanningEarly || _state->scanning(); }
  bool showDeviceArea() const { return deviceCount() > 0 || scanning(); }
  QVariantList addresses() const;
  bool addressMenu() const;
  QVariantList pickerOptions() const;

  Q_INVOKABLE void firstFrame();
  Q_INVOKABLE void tapDevice(int index);
  Q_INVOKABLE void pick(int source);
  Q_INVOKABLE void add();
  Q_INVOKABLE void removeItem(int index);
  // Removes an item from the selected-files page; the page closes when it was the last one.
  Q_INVOKABLE void removeFromPage(int index);
  Q_INVOKABLE void clearAll(bool fromPage);
  Q_INVOKABLE void editText(int index);
  Q_INVOKABLE void showFileInfo(int index);
  Q_INVOKABLE void openSelection();
  Q_INVOKABLE void shareLink();
  Q_INVOKABLE void selectIp(const QString& ip);
  Q_INVOKABLE void rescan();
  Q_INVOKABLE void openHelp();
  Q_INVOKABLE void pushQrCode();
  Q_INVOKABLE void pushPasswordCode();
  Q_INVOKABLE void shareApp();

 signals:
  void changed();

 private:
  void onState();
  template <class Fn>
  void post(Fn fn);

  Deps _deps;
  std::unique_ptr<StateMirror<SendTabState>> _mirror;
  std::shared_ptr<const SendTabState> _state = std::make_shared<const SendTabState>();
  SelectionListModel* _items;    // a child
  DeviceListModel* _deviceList;  // a child
  bool _scanningEarly = false;
};

}  // namespace kestrow
