/*
 * Drives the real SendTab through SendTabWindow over real KestrowInstance cores. In the first
 * test, a receiver instance runs discovery and a server. The sender selects one file, registers
 * the receiver as a nearby device and clicks its tile; the file must arrive whole and the sender's
 * session must finish. The second test selects six files. It checks that the "all" cell pushes the
 * selected-files route and that a cell's remove button raises DelDialog and, with a yes queued,
 * drops the count to five.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "bridge/navigator.h"
#include "core/e2e/kestrow_instance.h"
#include "pages/send/send_tab/send_tab_view_model.h"
#include "send_tab_window.h"
#include "shell/app_qml.h"
#include "support/quick_items.h"
#include "support/run_on.h"

namespace kestrow {
namespace {

// Clicks the item's centre, mapped into window coordinates.
void click(QQuickWindow& window, QQuickItem* item) {
  QTest::mouseClick(&window, Qt::LeftButton, {},
                    item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Discovery is started on the instance's own core loop and awaited there.
void startDiscovery(e2e::KestrowInstance& instance) {
  testing::runOn(instance.loop, instance.app->features->discovery().start(std::string("127.0.0.1")));
}

// The real send tab over a real core, sending to a second instance on 127.0.0.1 that accepts.
TEST(SendTabScreen, tapping_a_found_device_sends_the_selection_to_it) {
  testing::ensureGuiApplication();
  AppQml& qml = appQml();
  e2e::KestrowInstance receiver("Receiver", 1);
  e2e::KestrowInstance sender("Sender", 0);
  // The heartbeat route comes with discovery; the server takes its routes when it starts.
  startDiscovery(receiver);
  receiver.startServer(true);
  startDiscovery(sender);

  const auto file = sender.outbox() / "notes.txt";
  // The text is 23 bytes, the size the receiver's copy is checked against.
  std::ofstream(file) << "hello from the send tab";
  ASSERT_EQ(sender.select({file}).size(), 1u);

  testing::SendTabWindow shown(sender);
  ASSERT_EQ(shown.open(), "");
  auto& vm = shown.vm;
  auto& window = shown.window;
  auto* tab = shown.tab;

  // The selection shows in place of the picker tiles.
  ASSERT_TRUE(testing::waitWithEvents([&] { return vm.hasSelection(); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(testing::findItem(tab, "selectionPanel")->isVisible());
  EXPECT_FALSE(testing::findItem(tab, "pickerTiles")->isVisible());
  // The first selection cell exists once the selection has loaded.
  EXPECT_TRUE(testing::findItem(tab, "cell0") != nullptr);

  // The receiver, as discovery registers it.
  const Device peer = receiver.asPeer();
  // The receiver goes in directly as the device discovery would register, so the test does not
  // wait on network announcements.
  testing::runOn(sender.loop,
                 sender.app->features->discovery().nearby()->dispatch(RegisterDeviceAction{peer}));
  QQuickItem* tile = nullptr;
  ASSERT_TRUE(testing::waitWithEvents([&] {
    QCoreApplication::processEvents();
    tile = testing::findItem(tab, "deviceTile0");
    return tile && tile->isVisible() && tile->width() > 0;
  }));
  // "Receiver" is cut to six characters and an ellipsis at the tile's width.
  EXPECT_EQ(testing::findItem(tile, "deviceName")->property("text").toString(), "Receiv...");

  click(window, tile);
  const auto received = receiver.downloads() / "notes.txt";
  ASSERT_TRUE(testing::waitWithEvents([&] {
    return std::filesystem::exists(received) && std::filesystem::file_size(received) == 23;
  })) << "nothing arrived at the receiver";
  // Looks only at the first session in the map, which is the only one this test starts.
  EXPECT_TRUE(sender.waitUntil(*sender.sender, [](const SendSessions& s) {
    return !s.empty() && s.begin()->second.status == SessionStatus::finished;
  }));
  EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
  shown.view.reset();
}

// The selection box: the "all" cell opens the whole list, and a cell's cross asks before the item
// leaves the selection.
TEST(SendTabScreen, the_all_cell_opens_the_whole_selection_and_a_cross_asks_before_removing) {
  testing::ensureGuiApplication();
  AppQml& qml = appQml();
  e2e::KestrowInstance sender("Sender", 0);
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 6; ++i) {
    files.push_back(sender.outbox() / ("file" + std::to_string(i) + ".txt"));
    std::ofstream(files.back()) << "item " << i;
  }
  ASSERT_EQ(sender.select(files).size(), 6u);

  testing::SendTabWindow shown(sender);
  // Registered so the navigator can resolve the route the "all" cell pushes. The spy below records
  // only the pushed name; nothing is shown.
  shown.routes.addPage("/SelectedFilesPage",
                       RouteTable::resource("pages/send/selected_files/SelectedFilesPage.qml"));
  QStringList pushed;
  QObject::connect(&shown.navigator, &Navigator::pushRequested,
                   [&](const QUrl&, const QString& name, const QVariantMap&) { pushed << name; });
  ASSERT_EQ(shown.open(), "");
  auto& vm = shown.vm;
  auto& window = shown.window;
  auto* tab = shown.tab;
  QQuickItem* all = nullptr;
  ASSERT_TRUE(testing::waitWithEvents([&] {
    all = testing::findItem(tab, "allCell");
    return all && all->isVisible() && all->width() > 0;
  }));

  click(window, all);
  EXPECT_EQ(pushed, QStringList{"/SelectedFilesPage"});

  // Yes is queued before the cross is clicked, so the confirmation is answered as soon as it is
  // asked.
  sender.loop.callSync([&] { sender.ui.answers.push_back(true); });
  click(window, testing::findItem(testing::findItem(tab, "cell0"), "removeButton"));
  std::vector<std::string> dialogs;
  EXPECT_TRUE(testing::waitWithEvents([&] {
    // The fake UI port's record is read on the core loop, where it is written.
    sender.loop.callSync([&] { dialogs = sender.ui.names("dialog"); });
    return !dialogs.empty();
  }));
  EXPECT_EQ(dialogs, std::vector<std::string>{"DelDialog"});
  // Six files minus the one removed.
  EXPECT_TRUE(testing::waitWithEvents([&] { return vm.property("fileCount").toInt() == 5; }))
      << "the item the person agreed to remove left the selection";
  EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
  shown.view.reset();
}

}  // namespace
}  // namespace kestrow
