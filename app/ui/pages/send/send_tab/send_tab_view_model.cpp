/*
 * Mirrors the send feature's state onto the GUI thread and derives from it everything the send tab
 * shows, while each user action is posted back to the core loop as a closure over the feature.
 * Each state update replaces `_state`, feeds the selection list model and, when devices are
 * wanted, the device tile model, then emits one `changed` that refreshes every derived property.
 * Actions check their arguments on the GUI side and run on the loop, starting detached coroutines
 * on the feature's executor where the flow returns one. Without a loop or feature the state stays
 * default and actions do nothing.
 */
#include "pages/send/send_tab/send_tab_view_model.h"
#include "bridge/route_name.h"

#include <QClipboard>
#include <QGuiApplication>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <unordered_map>

#include "bridge/navigator.h"
#include "core/composition/send_feature.h"
#include "core/features/send/send_tab_routes.h"
#include "core/features/send/send_tab_rules.h"
#include "core/model/peer_text.h"
#include "core/util/readable_file_size.h"
#include "pages/send/send_tab/device_list_model.h"
#include "pages/send/send_tab/selection_list_model.h"

namespace kestrow {
namespace {

// The tiles of the devices shown: one per device, the names as the person sees them (a favourite's
// own name, else the peer's, shortened), and the address beside each name that another tile shows
// too, so that a stranger taking a known device's name is told apart from it.
std::vector<DeviceListModel::Row> tileRows(const SendTabState& state) {
  std::vector<Device> found;
  found.reserve(state.devices.size());
  for (const auto& entry : state.devices) found.push_back(entry.second);
  std::vector<Device> unique = uniqueDevices(std::move(found));
  std::vector<DeviceListModel::Row> rows;
  rows.reserve(unique.size());
  std::unordered_map<std::string, int> shown;
  for (auto& device : unique) {
    // A favourite's stored alias wins over the alias the device announced.
    const FavoriteDevice* favourite = findDevice(state.favourites, device);
    // Names from older stores are cleaned here too; a name read from the network is clean already.
    const std::string fullName = peer_text::name(favourite ? favourite->alias : device.alias);
    const std::string name = shortDeviceName(fullName);
    // Counted by the shortened name, so two devices whose full names differ but shorten alike
    // still both show their address.
    ++shown[name];
    DeviceListModel::Row row;
    row.name = QString::fromStdString(name);
    row.fullName = QString::fromStdString(fullName);
    row.deviceModel = QString::fromStdString(peer_text::name(device.deviceModel.value_or("")));
    row.icon = "qrc:/kestrow/img/" + QString::fromStdString(deviceTileIcon(device)) + ".svg";
    // The device is moved in only after every field read from it above.
    row.device = std::move(device);
    rows.push_back(std::move(row));
  }
  // A second pass, since a name's count is known only once all tiles are built: names [Pixel,
  // Pixel, Mac] give both Pixel tiles their address and Mac none.
  for (auto& row : rows) {
    if (shown[row.name.toStdString()] > 1) row.address = QString::fromStdString(row.device.ip);
  }
  return rows;
}

}  // namespace

SendTabViewModel::SendTabViewModel(Deps deps, QObject* parent)
    : QObject(parent),
      _deps(std::move(deps)),
      _items(new SelectionListModel(this)),
      _deviceList(new DeviceListModel(this)) {
  // Without both a loop and a feature no mirror exists, `onState` is never called and `_state`
  // keeps its default value.
  if (_deps.loop && _deps.feature) {
    // A flood of announcements changes the state thousands of times a second: the window takes the
    // newest at most once a frame.
    _mirror =
        std::make_unique<StateMirror<SendTabState>>(*_deps.loop, _deps.feature->state(), Delivery::latest);
    connect(_mirror.get(), &StateMirrorBase::changed, this, &SendTabViewModel::onState);
    // Reads the current state at once, so the properties hold it before the first change arrives.
    onState();
  }
}

SendTabViewModel::~SendTabViewModel() = default;

void SendTabViewModel::onState() {
  _state = _mirror->state();
  _items->setSelection(_state->selection);
  // A state from the core ends the early flag set by `selectIp`, so `scanning` then follows the
  // state alone.
  _scanningEarly = false;
  // With devices off the tile model stays empty, so `deviceCount` is 0 and the device area shows
  // only while scanning.
  if (_deps.devices) _deviceList->setRows(tileRows(*_state));
  emit changed();
}

template <class Fn>
void SendTabViewModel::post(Fn fn) {
  if (!_deps.loop || !_deps.feature) return;
  // Only the feature pointer and the action are captured, so the closure does not refer to this
  // view model when it runs on the loop.
  _deps.loop->post([feature = _deps.feature, fn = std::move(fn)]() mutable { fn(*feature); });
}

QVariantList SendTabViewModel::cells() const {
  QVariantList out;
  // The layout depends on the item count alone; a cell with a negative item is the "all" cell and
  // carries only index -1.
  const auto grid = selectionGrid(_state->selection->size());
  for (const auto& cell : grid.cells) {
    QVariantMap map = cell.item >= 0
                          ? SelectionListModel::itemMap(
                                (*_state->selection)[static_cast<std::size_t>(cell.item)], cell.item)
                          : QVariantMap{{"index", -1}};
    map.insert("all", cell.item < 0);
    map.insert("divider", cell.divider);
    out << map;
  }
  return out;
}

int SendTabViewModel::gridHeight() const {
  return selectionGrid(_state->selection->size()).height;
}

int SendTabViewModel::compactGridHeight() const {
  return selectionGrid(_state->selection->size(), true).height;
}

bool SendTabViewModel::gridScrolls() const {
  return selectionGrid(_state->selection->size()).scrolls;
}

QString SendTabViewModel::totalSize() const {
  return QString::fromStdString(asReadableFileSize(kestrow::totalSize(*_state->selection)));
}

QObject* SendTabViewModel::items() const {
  return _items;
}

QObject* SendTabViewModel::devices() const {
  return _deviceList;
}

int SendTabViewModel::deviceCount() const {
  return _deviceList->count();
}

QVariantList SendTabViewModel::addresses() const {
  QVariantList out;
  // One entry per local address, flagged when it equals the Wi-Fi address and when it is the one
  // in use.
  for (const auto& ip : _state->localIps) {
    out << QVariantMap{{"ip", QString::fromStdString(ip)},
                       {"wifi", _state->wifiIp && *_state->wifiIp == ip},
                       {"current", ip == _state->currentIp}};
  }
  return out;
}

bool SendTabViewModel::addressMenu() const {
  // Without a known Wi-Fi address there is nothing to choose between.
  return _state->localIps.size() >= 2 && _state->wifiIp && !_state->wifiIp->empty();
}

QVariantList SendTabViewModel::pickerOptions() const {
  // The sources are PickSource's numeric values, which `pick` casts back after checking they lie
  // from 0 up to `record`.
  return {QVariantMap{{"source", static_cast<int>(PickSource::file)},
                      {"label", "sendTab.picker.file"},
                      {"icon", "qrc:/kestrow/img/ic_pick_file.svg"}},
          QVariantMap{{"source", static_cast<int>(PickSource::folder)},
                      {"label", "sendTab.picker.folder"},
                      {"icon", "qrc:/kestrow/img/ic_pick_folder.svg"}},
          QVariantMap{{"source", static_cast<int>(PickSource::record)},
                      {"label", "added.history"},
                      {"icon", "qrc:/kestrow/img/ic_pick_record.svg"}}};
}

void SendTabViewModel::firstFrame() {
  // Starts the feature's init coroutine detached on its executor; nothing here waits for it or
  // sees its result.
  post([](SendFeature& f) { boost::asio::co_spawn(f.executor(), f.init(), boost::asio::detached); });
}

void SendTabViewModel::tapDevice(int index) {
  const Device* tapped = _deviceList->deviceAt(index);
  // A tap for which the tile model has no device is dropped.
  if (tapped == nullptr) return;
  // The device is copied into the closure, since the tile model may change before the loop runs
  // it.
  post([device = *tapped](SendFeature& f) {
    boost::asio::co_spawn(f.executor(), f.flow().tapTile(device), boost::asio::detached);
  });
}

void SendTabViewModel::pick(int source) {
  if (source < 0 || source > static_cast<int>(PickSource::record)) return;
  post([source](SendFeature& f) { f.flow().pick(static_cast<PickSource>(source)); });
}

void SendTabViewModel::add() {
  post([](SendFeature& f) { f.flow().add(); });
}

void SendTabViewModel::removeItem(int index) {
  // Only the lower bound is checked here, before the cast to size_t, where -1 would become a huge
  // index.
  if (index < 0) return;
  post([index](SendFeature& f) {
    boost::asio::co_spawn(f.executor(), f.flow().removeItem(static_cast<std::size_t>(index)),
                          boost::asio::detached);
  });
}

void SendTabViewModel::removeFromPage(int index) {
  if (index < 0) return;
  post([index](SendFeature& f) {
    boost::asio::co_spawn(f.executor(), f.flow().removeFromList(static_cast<std::size_t>(index)),
                          boost::asio::detached);
  });
}

void SendTabViewModel::clearAll(bool fromPage) {
  post([fromPage](SendFeature& f) {
    boost::asio::co_spawn(f.executor(), f.flow().clearSelection(fromPage), boost::asio::detached);
  });
}

void SendTabViewModel::editText(int index) {
  if (index < 0) return;
  post([index](SendFeature& f) { f.flow().editText(static_cast<std::size_t>(index)); });
}

void SendTabViewModel::showFileInfo(int index) {
  if (index < 0) return;
  post([index](SendFeature& f) { f.flow().showFileInfo(static_cast<std::size_t>(index)); });
}

void SendTabViewModel::openSelection() {
  if (_deps.navigator) _deps.navigator->push(routeName(sendRoutes::selectedFilesPage));
}

void SendTabViewModel::shareLink() {
  post([](SendFeature& f) {
    boost::asio::co_spawn(f.executor(), f.flow().onTapSendMode(SendMode::link), boost::asio::detached);
  });
}

void SendTabViewModel::selectIp(const QString& ip) {
  // The device area stays in place while the found devices are cleared for the new scan.
  _scanningEarly = true;
  // The flag and `changed` show the scan at once; the next state from the core clears the flag
  // again.
  emit changed();
  post([ip = ip.toStdString()](SendFeature& f) { f.flow().selectIp(ip); });
}

void SendTabViewModel::rescan() {
  // Rescanning is choosing the current address again.
  selectIp(QString::fromStdString(_state->currentIp));
}

void SendTabViewModel::openHelp() {
  if (_deps.navigator) _deps.navigator->showDialog(routeName(sendRoutes::helpFindDeviceDialog), {}, {});
}

void SendTabViewModel::pushQrCode() {
  if (_deps.navigator) _deps.navigator->push(routeName(sendRoutes::sendQrCodePage));
}

void SendTabViewModel::pushPasswordCode() {
  if (_deps.navigator) _deps.navigator->push(routeName(sendRoutes::sendPasswordCodePage));
}

void SendTabViewModel::shareApp() {
  // The download page link is put on the clipboard before the share dialog opens; without a
  // clipboard the dialog still opens.
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(_deps.downloadPageUrl);
  if (_deps.navigator) _deps.navigator->showDialog(routeName(sendRoutes::shareDialog), {}, {});
}

}  // namespace kestrow
