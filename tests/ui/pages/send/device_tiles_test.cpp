/*
 * Tests the send tab's device list in two ways. First, a DeviceListModel on its own is given
 * growing, trimmed, renamed, rotated and reshuffled row lists. The test checks that each change
 * reaches the view as insert, remove, move or dataChanged signals and never as a reset. Then the
 * real SendTab QML runs over a real KestrowInstance core. Devices are announced on the core loop
 * by dispatching RegisterDeviceAction to the nearby service, and the tests read the tiles'
 * objects, texts, attached properties and tooltip.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include "bridge/navigator.h"
#include "core/e2e/kestrow_instance.h"
#include "core/net/discovery/nearby_devices_service.h"
#include "pages/send/send_tab/device_list_model.h"
#include "pages/send/send_tab/send_tab_view_model.h"
#include "send_tab_window.h"
#include "shell/app_qml.h"
#include "support/quick_items.h"
#include "support/run_on.h"

namespace kestrow {
namespace {

// Builds a row whose alias and displayed name are the same text; every other device field keeps
// its default, so rows differ only by address and name.
DeviceListModel::Row row(const std::string& ip, const QString& name) {
  DeviceListModel::Row r;
  r.device.ip = ip;
  r.device.alias = name.toStdString();
  r.name = name;
  return r;
}

std::string tileFloodIp(int i) {
  return "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250);
}

// What the grid sees of a change: one signal per run of rows, never a reset.
struct Changes {
  // Each spy counts emissions from construction onward, until clear() is called.
  explicit Changes(DeviceListModel& model)
      : inserted(&model, &QAbstractItemModel::rowsInserted),
        removed(&model, &QAbstractItemModel::rowsRemoved),
        moved(&model, &QAbstractItemModel::rowsMoved),
        changed(&model, &QAbstractItemModel::dataChanged),
        reset(&model, &QAbstractItemModel::modelReset) {}
  // Zeroes every count, so the next checks see only the setRows calls that follow.
  void clear() {
    for (QSignalSpy* spy : {&inserted, &removed, &moved, &changed, &reset}) spy->clear();
  }
  QSignalSpy inserted, removed, moved, changed, reset;
};

TEST(DeviceTiles, a_device_added_among_a_thousand_adds_one_row_and_touches_no_other) {
  DeviceListModel model;
  // Fatal mode aborts the test the moment any signal leaves the model in a state that breaks Qt's
  // model rules.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  Changes changes(model);
  std::vector<DeviceListModel::Row> rows;
  // setRows runs after each push, so every call finds exactly one new row at the end. That gives
  // 1000 separate single-row inserts.
  for (int i = 0; i < 1000; ++i) {
    rows.push_back(row(tileFloodIp(i), "Flood"));
    model.setRows(rows);
  }
  EXPECT_EQ(model.count(), 1000);
  EXPECT_EQ(changes.inserted.size(), 1000);
  EXPECT_EQ(changes.changed.size() + changes.reset.size() + changes.removed.size(), 0);

  // One that leaves: one removal. One renamed: one row changed. One paired (moves first): one move.
  changes.clear();
  // The row at index 500 leaves, so exactly one removal signal is expected.
  rows.erase(rows.begin() + 500);
  model.setRows(rows);
  EXPECT_EQ(changes.removed.size(), 1);
  // Same address with a new name: expected as one changed row, not a remove plus an insert.
  rows[10].name = "Renamed";
  model.setRows(rows);
  EXPECT_EQ(changes.changed.size(), 1);
  // rotate over [0, 701) with middle 700 carries the row at 700 to the front and shifts rows 0–699
  // down by one. This is expected as a single move.
  std::rotate(rows.begin(), rows.begin() + 700, rows.begin() + 701);
  model.setRows(rows);
  EXPECT_EQ(changes.moved.size(), 1);
  EXPECT_EQ(changes.inserted.size() + changes.reset.size(), 0);
  // After the three changes, every row's address and shown name must match the vector position by
  // position.
  for (int i = 0; i < model.count(); ++i) {
    ASSERT_EQ(model.deviceAt(i)->ip, rows[static_cast<std::size_t>(i)].device.ip) << i;
    ASSERT_EQ(model.data(model.index(i), DeviceListModel::NameRole).toString(),
              rows[static_cast<std::size_t>(i)].name);
  }

  // Any new list ends up as given, whatever came, went and moved.
  std::vector<DeviceListModel::Row> shuffled;
  for (int i = 999; i >= 0; i -= 3) shuffled.push_back(row(tileFloodIp(i), "Other"));
  for (int i = 2000; i < 2010; ++i) shuffled.push_back(row(tileFloodIp(i), "New"));
  model.setRows(shuffled);
  ASSERT_EQ(model.count(), static_cast<int>(shuffled.size()));
  for (int i = 0; i < model.count(); ++i)
    ASSERT_EQ(model.deviceAt(i)->ip, shuffled[static_cast<std::size_t>(i)].device.ip);
  // Any mix of inserts, removals, moves and changes is allowed here; only a reset is ruled out.
  EXPECT_EQ(changes.reset.size(), 0);
}

void startTileDiscovery(e2e::KestrowInstance& instance) {
  testing::runOn(instance.loop, instance.app->features->discovery().start(std::string("127.0.0.1")));
}

// The fingerprint doubles as the id, so each distinct fingerprint makes a distinct device. Version
// and port are fixed.
Device tileDevice(const std::string& ip, const std::string& alias, const std::string& fingerprint) {
  Device d;
  d.id = fingerprint;
  d.ip = ip;
  d.version = "2.1";
  d.port = 7826;
  d.fingerprint = fingerprint;
  d.alias = alias;
  return d;
}

// The real send tab over a real core: the tiles already shown stay the same objects while devices are
// announced, and two devices that show one name are told apart by their addresses.
TEST(DeviceTiles, tiles_shown_stay_while_devices_are_announced_and_twins_show_their_addresses) {
  // A GUI application must exist before any QQuickWindow is made.
  testing::ensureGuiApplication();
  e2e::KestrowInstance sender("Sender", 0);
  startTileDiscovery(sender);
  auto* nearby = sender.app->features->discovery().nearby();
  // Dispatches on the core loop, as discovery does when it registers a device.
  auto announce = [&](Device device) {
    testing::runOn(sender.loop, nearby->dispatch(RegisterDeviceAction{std::move(device)}));
  };

  testing::SendTabWindow shown(sender);
  ASSERT_EQ(shown.open(), "");
  auto& vm = shown.vm;
  auto* tab = shown.tab;

  announce(tileDevice("10.0.0.2", "Bob", "REAL"));
  QQuickItem* first = nullptr;
  ASSERT_TRUE(testing::waitWithEvents([&] {
    first = testing::findItem(tab, "deviceTile0");
    return first != nullptr && first->isVisible();
  }));
  // A single "Bob" is not a twin, so its second line stays hidden.
  EXPECT_FALSE(testing::findItem(first, "deviceModel")->isVisible());

  for (int i = 0; i < 200; ++i) announce(tileDevice(tileFloodIp(i), "Flood", "F" + std::to_string(i)));
  // 1 + 200 devices.
  ASSERT_TRUE(testing::waitWithEvents([&] { return vm.deviceCount() == 201; }));
  // Lets the view apply pending changes before comparing pointers; the tile must be the same
  // object, not a rebuilt equal one.
  QCoreApplication::processEvents();
  EXPECT_EQ(testing::findItem(tab, "deviceTile0"), first) << "the first tile was made again";

  // A stranger takes the known device's name, with a right-to-left override to boot.
  announce(tileDevice("10.0.0.66", "\u202EBob", "STRANGER"));
  ASSERT_TRUE(testing::waitWithEvents([&] { return vm.deviceCount() == 202; }));
  QCoreApplication::processEvents();
  // The 202nd device was announced last and sits at index 201.
  QQuickItem* stranger = testing::findItem(tab, "deviceTile201");
  ASSERT_NE(stranger, nullptr);
  // The tile shows plain "Bob", so the two tiles can only be told apart by their second line.
  EXPECT_EQ(testing::findItem(stranger, "deviceName")->property("text").toString(), "Bob");
  EXPECT_EQ(testing::findItem(stranger, "deviceModel")->property("text").toString(), "10.0.0.66");
  EXPECT_TRUE(testing::findItem(stranger, "deviceModel")->isVisible());
  // The earlier tile now also shows its address.
  EXPECT_EQ(testing::findItem(first, "deviceModel")->property("text").toString(), "10.0.0.2");
  shown.view.reset();
}

// A device whose name is longer than a tile shows it shortened there; the whole name is the tile's
// spoken name and shows while the pointer rests on the name.
TEST(DeviceTiles, a_long_device_name_is_shortened_on_its_tile_and_whole_when_spoken_or_hovered) {
  testing::ensureGuiApplication();
  e2e::KestrowInstance sender("Sender", 0);
  startTileDiscovery(sender);
  testing::SendTabWindow shown(sender);
  ASSERT_EQ(shown.open(), "");
  auto* tab = shown.tab;

  const QString longName =
      QString::fromUtf8("张伟的办公室台式电脑 Zhang Wei's Office Desktop Workstation 七楼东区");
  testing::runOn(sender.loop, sender.app->features->discovery().nearby()->dispatch(RegisterDeviceAction{
                                  tileDevice("10.0.0.3", longName.toStdString(), "LONG")}));
  QQuickItem* tile = nullptr;
  ASSERT_TRUE(testing::waitWithEvents([&] {
    tile = testing::findItem(tab, "deviceTile0");
    // Width must be laid out first, since how much of the name fits depends on it.
    return tile != nullptr && tile->isVisible() && tile->width() > 0;
  }));
  auto* name = testing::findItem(tile, "deviceName");
  // At this tile width, six characters fit before the ellipsis.
  EXPECT_EQ(name->property("text").toString(), QString::fromUtf8("张伟的办公室..."));
  // The attached Accessible.name is read through the tile's QML context, since it is not a plain
  // property.
  EXPECT_EQ(QQmlProperty(tile, "Accessible.name", qmlContext(tile)).read().toString(), longName);

  auto* tip = testing::findItem(name, "fullTextTip");
  ASSERT_NE(tip, nullptr);
  // Moves the pointer to the tip's centre in window coordinates, which is what makes the tooltip
  // appear.
  QTest::mouseMove(&shown.window, tip->mapToScene(QPointF(tip->width() / 2, tip->height() / 2)).toPoint());
  // Allows up to 5000 ms for the tooltip delay.
  EXPECT_TRUE(testing::waitWithEvents(
      [&] { return QQmlProperty(tip, "ToolTip.visible", qmlContext(tip)).read().toBool(); }, 5000));
  EXPECT_EQ(QQmlProperty(tip, "ToolTip.text", qmlContext(tip)).read().toString(), longName);
  shown.view.reset();
}

}  // namespace
}  // namespace kestrow
