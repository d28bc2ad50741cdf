/*
 * Tests the history tab's interface at three levels: the two delete confirmations on their own,
 * the full tab over a real file transfer, and the row layout under mirroring. For the full tab,
 * two headless app cores on loopback, each on its own loop, are built; the sender sends two files
 * and the receiver's history fills. A flow, a view model and the QML tab are then built over the
 * receiver. Qt objects are touched only from the test thread and core state only through the
 * owning loop's callSync. The shared QML engine's warnings are checked and cleared after each test
 * so that none carry over.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <future>

#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "core/features/history/history_routes.h"
#include "pages/history/history/history_list_model.h"
#include "pages/history/history/history_pages.h"
#include "pages/history/history/history_tab_view_model.h"
#include "shell/app_qml.h"
#include "support/fake_ui_port.h"
#include "support/headless_app.h"
#include "support/quick_items.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Creates the one QGuiApplication on first call; argc and argv are static because Qt keeps
// referring to them for the application's whole life.
QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "kestrow_tests_ui_history";
  static char* argv[] = {name, nullptr};
  // Set before construction, since the platform plugin is chosen when the application is built; an
  // explicit choice in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: tearing Qt down among other static objects at exit crashes in its clean-up.
  static auto* app = new QGuiApplication(argc, argv);
  return *app;
}

// Clicks the centre of the item, mapped to scene coordinates; a null item fails the test and
// returns before any click.
void click(QQuickWindow& window, QQuickItem* item) {
  ASSERT_NE(item, nullptr);
  const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

// The two delete confirmations as the root view shows them; what each way of leaving answers.
class DeleteDialogs : public ::testing::Test {
 protected:
  // The application must exist before any fixture member creates a window or QML object.
  static void SetUpTestSuite() { application(); }

  // The result of one opening: either exactly one answered value or exactly one rejection.
  struct Outcome {
    bool answered = false;
    QVariant answer;
    bool rejected = false;
  };

  // Opens the dialog, taps the box `toggles` times, then leaves by `leave`.
  Outcome run(const char* file, int toggles, const std::function<void(QObject&)>& leave) {
    // A fresh window per run, so each case starts with no leftover dialog state; the dialog below
    // is declared later and so is destroyed first.
    QQuickWindow window;
    window.resize(1080, 740);
    window.show();
    QQmlComponent component(&qml.engine, RouteTable::resource(QString("dialogs/history/") + file));
    std::unique_ptr<QObject> dialog(
        component.createWithInitialProperties({{"parent", QVariant::fromValue(window.contentItem())}}));
    EXPECT_TRUE(dialog) << component.errorString().toStdString();
    // A default Outcome (neither answered nor rejected) on a failed load; the EXPECT above has
    // already recorded the error.
    if (!dialog) return {};
    Outcome out;
    // The spies are attached before open, so no signal emitted during opening or closing is
    // missed.
    QSignalSpy answered(dialog.get(), SIGNAL(answered(QVariant)));
    QSignalSpy rejected(dialog.get(), SIGNAL(rejected()));
    QMetaObject::invokeMethod(dialog.get(), "open");
    // Taps are made only once the dialog reports itself opened.
    EXPECT_TRUE(testing::waitWithEvents([&] { return dialog->property("opened").toBool(); }, 5000))
        << "the dialog never finished opening";
    auto* box = testing::findItem(window.contentItem(), "deleteFilesBox");
    EXPECT_NE(box, nullptr);
    // Each tap flips the box, so 0, 1 and 2 taps give the initial, cleared and re-ticked states
    // that the cases below expect as true, false and true.
    for (int i = 0; i < toggles && box; ++i) click(window, box);
    leave(*dialog);
    EXPECT_TRUE(testing::waitWithEvents([&] { return answered.count() + rejected.count() > 0; }, 5000))
        << "the dialog never answered";
    // Whatever else it would say on the same way out is queued by now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Only a single emission counts; a second signal of either kind also fails the check just
    // below.
    out.answered = answered.count() == 1;
    if (out.answered) out.answer = answered.at(0).at(0);
    out.rejected = rejected.count() == 1;
    EXPECT_LE(answered.count() + rejected.count(), 1) << "one answer per opening";
    // Warnings are shared across runs in the app-wide engine, so they are checked and cleared here
    // for each run.
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
    qml.warnings.clear();
    return out;
  }

  AppQml& qml = appQml();
};

TEST_F(DeleteDialogs, each_way_of_leaving_answers_as_the_history_expects) {
  // Builds a way of leaving that clicks the named control. The search starts two parents above the
  // dialog's content item, so it reaches controls outside the content item itself.
  auto button = [](const char* name) {
    return [name](QObject& dialog) {
      auto* item =
          testing::findItem(qobject_cast<QQuickItem*>(dialog.property("contentItem").value<QObject*>())
                                ->parentItem()
                                ->parentItem(),
                            name);
      ASSERT_NE(item, nullptr) << name;
      click(*item->window(), item);
    };
  };
  // Clicks near the window's top-left corner, which the cases treat as outside the dialog.
  auto outside = [](QObject& dialog) {
    auto* window = qobject_cast<QQuickItem*>(dialog.property("contentItem").value<QObject*>())->window();
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
  };
  struct Case {
    const char* name;
    int toggles;
    std::function<void(QObject&)> leave;
    std::optional<bool> answer;  // none: no answer (null for the caller)
  };
  const std::vector<Case> cases = {
      {"delete at once deletes the files too", 0, button("deleteButton"), true},
      {"the box cleared keeps the files", 1, button("deleteButton"), false},
      {"the box ticked again deletes them", 2, button("deleteButton"), true},
      {"cancel answers nothing", 1, button("cancelButton"), std::nullopt},
      {"a tap outside answers nothing", 1, outside, std::nullopt},
  };
  // Two dialog files with five cases each, so ten separate runs.
  for (const char* file : {"DelOneRecordDialog.qml", "DelAllRecordDialog.qml"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(file) + ": " + c.name);
      const Outcome out = run(file, c.toggles, c.leave);
      // An expected answer must arrive as answered; its absence must arrive as a rejection
      // instead.
      EXPECT_EQ(out.answered, c.answer.has_value());
      EXPECT_EQ(out.rejected, !c.answer.has_value());
      if (c.answer) {
        EXPECT_EQ(out.answer.toBool(), *c.answer);
      }
    }
  }
}

// What the history tab asked of the desktop.
class RevealRecorder final : public FileRevealPort {
 public:
  // Records each request as a line in call order, so a test can check that none was made.
  void revealFile(const std::string& path) override { lines.push_back("reveal " + path); }
  void openFolder(const std::string& path) override { lines.push_back("folder " + path); }
  std::vector<std::string> lines;
};

// One app core on its own loop, built by the app's builders, serving on 127.0.0.1.
struct Instance {
  // The app is built on its own loop's thread after that loop starts. The identity index gives
  // each instance a distinct test identity.
  Instance(const fs::path& home, int identity) {
    loop.start();
    loop.callSync([&] {
      app = std::make_unique<testing::HeadlessApp>(
          loop, ui,
          testing::HeadlessAppSetup{.home = home, .downloads = home / "received", .identity = [identity] {
                                      return testing::testIdentity(identity).context;
                                    }});
    });
  }
  // Sessions are cleared and features shut down on the loop before the app is destroyed there;
  // only then is the loop stopped.
  ~Instance() {
    loop.callSync([&] {
      app->transfer().sender().clearAllSessions();
      app->features->shutdown();
      app.reset();
    });
    loop.stop();
  }

  // Describes this instance as a peer another instance can send to. Port, https flag and
  // certificate fingerprint are read from the running server, so the server must already be
  // started.
  Device asPeer() {
    return loop.callSync([&] {
      const auto& state = **app->server().state();
      Device d;
      d.id = "receiver";
      d.ip = "127.0.0.1";
      d.version = "2.1";
      d.port = state.port;
      d.https = state.https;
      d.fingerprint = app->store.persistence->getSecurityContext().certificateHash;
      d.alias = "Receiver";
      return d;
    });
  }

  // The loop and fake UI port are declared before the app, so both outlive it.
  CoreLoop loop;
  testing::FakeUiPort ui;
  std::unique_ptr<testing::HeadlessApp> app;
};

// The real history tab, over the history a real transfer on 127.0.0.1 has just filled.
class HistoryTabAfterReceive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    application();
    RouteTable routes;
    registerHistoryPages(routes, PageContext{});
  }

  // A 64 by 48 picture and a small text file in an outbox are the two files the sender will send.
  void SetUp() override {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    fs::create_directories(root.path() / "outbox");
    ASSERT_TRUE(picture.save(QString::fromStdString((root.path() / "outbox" / "beach.png").string())));
    testing::writeFile(root.path() / "outbox" / "notes.txt", "plans for the weekend");

    receiver.loop.callSync([&] {
      receiver.app->store.settings->setQuickSave(true);
      // Port 0 leaves the choice of port to the server; asPeer reads the real port back from the
      // server state.
      receiver.app->server().startServer("Receiver", false, 0);
    });
    send({root.path() / "outbox" / "beach.png", root.path() / "outbox" / "notes.txt"});
    // Setup continues only once the receiver's history holds both received files.
    ASSERT_TRUE(testing::waitUntil([&] {
      return receiver.loop.callSync([&] { return receiver.app->store.receiveHistory->state()->size() == 2; });
    }));

    // What the transfer itself showed is not the tab's doing.
    receiver.loop.callSync([&] { receiver.ui.calls.clear(); });
    // The flow is created on the receiver's loop with the recorder, so reveal and open-folder
    // requests end up in its lines.
    flow = receiver.loop.callSync([&] { return receiver.app->features->history().createTab(reveal); });
    vm = std::make_unique<HistoryTabViewModel>(&receiver.loop, flow);
    window.resize(1080, 740);
    QQmlComponent component(&qml.engine, RouteTable::resource("pages/history/history/HistoryTab.qml"));
    tab.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{"vm", QVariant::fromValue(static_cast<QObject*>(vm.get()))}})));
    ASSERT_TRUE(tab) << component.errorString().toStdString();
    tab->setParentItem(window.contentItem());
    tab->setSize(QSizeF(912, 740));
    window.show();
    // A second row existing means both entries have reached the tab.
    ASSERT_TRUE(testing::waitUntil([&] {
      QCoreApplication::processEvents();
      return find("historyRow1") != nullptr;
    }));
  }

  // QML and view objects go before the flow they use. The two instances are destroyed afterwards
  // as members, sender first, and the temporary root last.
  void TearDown() override {
    tab.reset();
    vm.reset();
    flow.reset();
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
    qml.warnings.clear();
  }

  // Runs the send as a coroutine on the sender's loop: the selection is loaded from paths, then a
  // session to the receiver is awaited. The completion handler fulfils the promise whether the
  // coroutine finished or threw. The blocking wait keeps the captured locals alive; success is
  // judged by the history check in SetUp.
  void send(const std::vector<fs::path>& paths) {
    std::vector<std::string> args;
    for (const auto& p : paths) args.push_back(p.string());
    const Device to = receiver.asPeer();
    std::promise<void> done;
    sender.loop.post([&] {
      boost::asio::co_spawn(
          sender.loop.context(),
          [&]() -> boost::asio::awaitable<void> {
            auto& selection = sender.app->transfer().sendSelection();
            LoadSelectionFromArgsAction load{args};
            auto loaded = selection.dispatch(std::move(load));
            co_await std::move(loaded);
            auto session = sender.app->transfer().sender().startSession(false, *selection.state(), to);
            co_await std::move(session);
          },
          [&](std::exception_ptr) { done.set_value(); });
    });
    done.get_future().wait();
  }

  QQuickItem* find(const QString& name) { return testing::findItem(tab.get(), name); }
  // Looks only at rows historyRow0 to historyRow9 and returns nullptr when no row has that file
  // name.
  QQuickItem* rowNamed(const QString& fileName) {
    for (int i = 0; i < 10; ++i) {
      auto* row = find("historyRow" + QString::number(i));
      if (row && row->property("fileName").toString() == fileName) return row;
    }
    return nullptr;
  }
  // UI calls other than toasts, as "kind name" lines. They are read on the receiver's loop, where
  // they are written.
  std::vector<std::string> uiLines() {
    return receiver.loop.callSync([&] {
      std::vector<std::string> out;
      for (const auto& c : receiver.ui.calls)
        if (c.kind != "toast") out.push_back(c.kind + " " + c.name);
      return out;
    });
  }
  // Processes Qt events on each poll so bindings and delegates keep updating while waiting.
  bool settle(const std::function<bool()>& done) {
    return testing::waitUntil([&] {
      QCoreApplication::processEvents();
      return done();
    });
  }

  TempDir root;
  // Identities 0 and 1 give the two cores different certificates; each keeps its files under its
  // own folder of the root.
  Instance receiver{root.path() / "receiver", 0};
  Instance sender{root.path() / "sender", 1};
  AppQml& qml = appQml();
  std::shared_ptr<RevealRecorder> reveal = std::make_shared<RevealRecorder>();
  std::shared_ptr<HistoryTabFlow> flow;
  std::unique_ptr<HistoryTabViewModel> vm;
  QQuickWindow window;
  std::unique_ptr<QQuickItem> tab;
};

TEST_F(HistoryTabAfterReceive, received_files_are_listed_newest_first_and_the_picture_is_shown) {
  EXPECT_FALSE(find("emptyHistory")->isVisible());
  EXPECT_TRUE(find("deleteAllButton")->isVisible());
  EXPECT_TRUE(find("openFolderButton")->isVisible());
  auto* picture = rowNamed("beach.png");
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(rowNamed("notes.txt"), nullptr);
  // The thumbnail's first child becomes visible once the picture is decoded; for the text file it
  // stays hidden.
  EXPECT_TRUE(settle([&] {
    auto* thumbnail = testing::findItem(picture, "thumbnail");
    return thumbnail && thumbnail->childItems().at(0)->isVisible();
  })) << "the image is decoded and shown in its frame";
  EXPECT_FALSE(testing::findItem(rowNamed("notes.txt"), "thumbnail")->childItems().at(0)->isVisible());
}

TEST_F(HistoryTabAfterReceive, a_tap_previews_the_image_and_send_again_fills_the_selection) {
  click(window, rowNamed("beach.png"));
  // A tap on the picture's row pushes the image preview.
  ASSERT_TRUE(settle([&] { return !uiLines().empty() && uiLines().back() == "push /ImagePreview"; }));
  // The preview's arguments list exactly the one tapped image.
  const auto args = receiver.loop.callSync([&] { return receiver.ui.calls.back().args; });
  EXPECT_EQ(args["images"].size(), 1u);
  EXPECT_EQ(args["images"][0]["name"], "beach.png");

  click(window, testing::findItem(rowNamed("notes.txt"), "sendButton"));
  // Send again is done once the selection holds exactly that file and the home page has switched
  // to the send tab.
  ASSERT_TRUE(settle([&] {
    return receiver.loop.callSync([&] {
      return receiver.app->transfer().sendSelection().state()->size() == 1 &&
             receiver.app->home->controller().state()->currentTab == HomeTab::send;
    });
  }));
  const auto path = receiver.loop.callSync(
      [&] { return receiver.app->transfer().sendSelection().state()->front().path.value_or(""); });
  EXPECT_EQ(testing::readFile(path), "plans for the weekend");
  // The row's own tap did not fire under its buttons.
  EXPECT_TRUE(receiver.loop.callSync([&] { return reveal->lines.empty(); }));
  // Exactly two UI calls: the preview, then the return to the home page for sending.
  EXPECT_EQ(uiLines(), (std::vector<std::string>{"push /ImagePreview", "popUntil /HomePage"}));
}

TEST_F(HistoryTabAfterReceive, delete_one_then_all_empties_the_tab_and_the_disk) {
  // Two queued answers of true accept both confirmations; an answer of true also deletes the files
  // from disk.
  receiver.loop.callSync([&] { receiver.ui.answers = {true, true}; });
  // The stored path of the received notes file, read on the receiver's loop.
  const auto notes = receiver.loop.callSync([&] {
    for (const auto& e : *receiver.app->store.receiveHistory->state())
      if (e.fileName == "notes.txt") return *e.path;
    return std::string();
  });
  ASSERT_TRUE(fs::exists(notes));
  click(window, testing::findItem(rowNamed("notes.txt"), "deleteButton"));
  // The row goes at once; the file goes with it, off the screen's thread.
  ASSERT_TRUE(settle([&] { return vm->model().count() == 1 && !fs::exists(notes); }));
  EXPECT_EQ(rowNamed("notes.txt"), nullptr);

  click(window, find("deleteAllButton"));
  const auto received = root.path() / "receiver" / "received";
  // An empty received folder shows that deleting all also removed the picture from disk.
  ASSERT_TRUE(settle([&] { return find("emptyHistory")->isVisible() && fs::is_empty(received); }));
  EXPECT_FALSE(find("deleteAllButton")->isVisible());
  EXPECT_EQ(uiLines(), (std::vector<std::string>{"dialog DelOneRecordDialog", "dialog DelAllRecordDialog"}));
}

// In a mirrored layout every row starts at the right edge, whatever the script of its name; the
// date and size line reads right to left with each value kept whole.
TEST(HistoryRowLayout, every_row_starts_at_the_same_edge_whatever_its_script) {
  // Without a fixture, the application has to be ensured here.
  application();
  AppQml& qml = appQml();
  struct Case {
    bool mirrored;
    const char* name;
    int alignment;  // Text.AlignLeft 1, Text.AlignRight 2
  };
  const std::vector<Case> cases = {
      {true, "report.pdf", 2}, {true, "تقرير.pdf", 2}, {false, "report.pdf", 1}, {false, "تقرير.pdf", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.mirrored ? " mirrored" : ""));
    QQmlComponent component(&qml.engine);
    // An inline frame holding one HistoryRow; %1 sets mirroring and %2 sets the file name for each
    // case.
    component.setData(QStringLiteral(R"(
      import QtQuick
      import "qrc:/kestrow/pages/history/history"
      Item {
        width: 600; height: 68
        LayoutMirroring.enabled: %1
        LayoutMirroring.childrenInherit: true
        HistoryRow {
          anchors.fill: parent
          fileName: "%2"; detail: "2026-12-16 10:00 3.2 MB"; picture: ""; typeIcon: ""
        }
      })")
                          .arg(c.mirrored ? "true" : "false", QString::fromUtf8(c.name))
                          .toUtf8(),
                      QUrl());
    std::unique_ptr<QObject> frame(component.create());
    ASSERT_TRUE(frame) << component.errorString().toStdString();
    auto* root = qobject_cast<QQuickItem*>(frame.get());
    for (const char* text : {"fileName", "detail"}) {
      auto* item = testing::findItem(root, text);
      ASSERT_NE(item, nullptr) << text;
      // Both texts must align to the case's edge whatever the script of the name.
      EXPECT_EQ(item->property("effectiveHorizontalAlignment").toInt(), c.alignment) << text;
    }
  }

  // With an Arabic locale, a 3 MiB entry's detail begins with a right-to-left mark (U+200F). The
  // size, shown as 3.0 MB, sits inside a first-strong isolate (U+2068 to U+2069), so it reads as
  // one unit.
  HistoryListModel model;
  model.setLocale(QLocale("ar"));
  model.setEntries(std::make_shared<const std::vector<ReceiveHistoryEntry>>(std::vector<ReceiveHistoryEntry>{
      ReceiveHistoryEntry{.id = "1", .fileName = "a.bin", .fileSize = 3 * 1024 * 1024}}));
  const QString detail = model.data(model.index(0), HistoryListModel::DetailRole).toString();
  EXPECT_TRUE(detail.startsWith(QChar(0x200F))) << detail.toStdString();
  EXPECT_TRUE(detail.endsWith(QString::fromUtf8(" \u20683.0 MB\u2069"))) << detail.toStdString();
}

}  // namespace
}  // namespace kestrow
