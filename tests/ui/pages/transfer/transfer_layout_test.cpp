// How the transfer screens are laid out and what they say around the transfer: pictures instead of
// glyphs no font has, texts that go when they no longer hold, controls that stay where they are, and
// the mirrored layout of the right-to-left languages.
#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>

#include "core/i18n/locale_settings.h"
#include "pages/transfer/progress_page/progress_page_view_model.h"
#include "pages/transfer/send_page/send_page_view_model.h"
#include "pages/webshare/web_share/web_share_page_route.h"
#include "transfer_screen_fixture.h"

namespace kestrow::testing {
namespace {

// Checks the transfer screens' drawing and wording against a live core: which icons they use, when
// hint texts show or hide, where controls sit and how the layout mirrors for Arabic.
// TransferLayout builds on TransferScreenTest. setSession replaces the send sessions with one
// session "s1", and setFile and setStatus rewrite that session in place, always on the core loop.
// openProgress then loads the progress page over a view model for that session. mirror() must run
// before a page is loaded, because load() places the page under pageParent. TearDown puts the
// shared settings back to English for the next test.
constexpr int imageReady = 1;  // Image.Ready

// The receiving device every send session in these tests targets.
Device peer() {
  return Device{.id = "p", .ip = "127.0.0.1", .version = "2.1", .port = 1, .alias = "Laptop"};
}

// A file named after its id, so file "a" is shown as "a.bin".
SendingFile sendingFile(std::string id, std::int64_t size, FileStatus status) {
  return SendingFile{
      .file = FileDto{.id = id, .fileName = id + ".bin", .size = size, .fileType = FileType::other},
      .status = status};
}

// The source of a button's icon (a gadget property).
QUrl iconSource(QObject* button) {
  const QVariant icon = button->property("icon");
  const QMetaObject* meta = icon.metaType().metaObject();
  if (!meta) return {};
  return meta->property(meta->indexOfProperty("source")).readOnGadget(icon.constData()).toUrl();
}

// The item's own bounds in scene coordinates, so items under different parents can be compared.
QRectF sceneRect(QQuickItem* item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

class TransferLayout : public TransferScreenTest {
 protected:
  // The settings belong to the object appQml() returns, not to this fixture, so a test that
  // switched to Arabic would otherwise leave it set for later tests.
  void TearDown() override {
    TransferScreenTest::TearDown();
    qml.settings.setLocale(AppLocale::en);
  }

  // A mirrored frame for the page, as the root window is in a right-to-left language.
  void mirror() {
    // An Item with mirroring on for itself and all its children stands in the window's content, so
    // any page loaded under it lays out right to left.
    QQmlComponent component(&qml.engine);
    component.setData(
        "import QtQuick\nItem { LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true }",
        QUrl());
    mirrored.reset(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(mirrored) << component.errorString().toStdString();
    mirrored->setParentItem(window.contentItem());
    mirrored->setSize(QSizeF(1080, 740));
    // load() now parents pages here instead of in the window's content.
    pageParent = mirrored.get();
  }

  // Replaces all send sessions with a single "s1". callSync blocks until the core loop has applied
  // the new state.
  void setSession(SessionStatus status, std::vector<SendingFile> files) {
    core.loop.callSync([&] {
      SendSessionState session{.sessionId = "s1", .status = status, .target = peer()};
      for (auto& f : files) session.files.insertOrAssign(f.file.id, f);
      SendSessions sessions;
      sessions.insertOrAssign("s1", session);
      core.sender->setState(sessions);
    });
  }
  // Reads the current state, changes one file and writes all sessions back. It expects "s1" and
  // the file to exist. Leaving error out clears any earlier error message.
  void setFile(const std::string& id, FileStatus status, std::optional<std::string> error = {}) {
    core.loop.callSync([&] {
      SendSessions sessions = *core.sender->state();
      SendSessionState session = *sessions.find("s1");
      auto file = *session.files.find(id);
      file.status = status;
      file.errorMessage = std::move(error);
      session.files.insertOrAssign(id, file);
      sessions.insertOrAssign("s1", session);
      core.sender->setState(sessions);
    });
  }
  // Same read-change-write as setFile, for the session's status only.
  void setStatus(SessionStatus status) {
    core.loop.callSync([&] {
      SendSessions sessions = *core.sender->state();
      SendSessionState session = *sessions.find("s1");
      session.status = status;
      sessions.insertOrAssign("s1", session);
      core.sender->setState(sessions);
    });
  }
  // closeOnExit is always true here. firstFrame runs after the QML is loaded and before the screen
  // settles.
  ProgressPageViewModel* openProgress(bool appBar = false) {
    auto model = std::make_unique<ProgressPageViewModel>(
        deps, ProgressPageViewModel::Args{.sessionId = "s1", .appBarVisible = appBar, .closeOnExit = true});
    auto* raw = model.get();
    vm = std::move(model);
    load("pages/transfer/progress_page/ProgressPage.qml", raw);
    raw->firstFrame();
    settle();
    return raw;
  }
  // The view model publishes at most ten times a second.
  bool shows(const char* name, const std::string& text) {
    // Polls for up to five seconds, so a text that is published late is still seen.
    return waitWithEvents([&] { return textOf(name) == text; }, 5000);
  }

  std::unique_ptr<QQuickItem> mirrored;
};

// --- Pictures, not glyphs ---------------------------------------------------------------------

TEST_F(TransferLayout, the_link_between_the_two_device_cards_is_a_drawn_icon) {
  // A waiting session with no files is enough to show both device tiles.
  setSession(SessionStatus::waiting, {});
  vm = std::make_unique<SendPageViewModel>(deps, "s1", true);
  load("pages/transfer/send_page/SendPage.qml", vm.get());
  auto* link = findAnywhere("linkIcon");
  ASSERT_NE(link, nullptr);
  // Status Ready means the image source loaded; a missing picture would stay in another status.
  EXPECT_TRUE(waitWithEvents([&] { return link->property("status").toInt() == imageReady; }));
  EXPECT_GT(link->width(), 0);
  const auto own = sceneRect(findAnywhere("ownTile"));
  const auto target = sceneRect(findAnywhere("targetTile"));
  // The icon's centre must lie between the right edge of the sender's tile and the left edge of
  // the target's tile.
  const auto middle = sceneRect(link).center().x();
  EXPECT_GT(middle, own.right());
  EXPECT_LT(middle, target.left());
}

TEST_F(TransferLayout, no_view_draws_an_emoji_as_text) {
  // Emoji lie outside the basic plane: in QML sources as "\u{1F...}", as surrogate pairs or as
  // four-byte UTF-8. The fonts of a desktop cannot be counted on for them; views draw icons.
  QDirIterator files(":/kestrow", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
  int seen = 0;
  while (files.hasNext()) {
    QFile file(files.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray source = file.readAll();
    ++seen;
    // These strings search for literal backslash escapes in the source text: a code point above
    // the basic plane, and the high surrogate of a pair.
    EXPECT_FALSE(source.contains("\\u{1F")) << file.fileName().toStdString();
    EXPECT_FALSE(source.contains("\\uD83")) << file.fileName().toStdString();
    // A byte of 0xF0 or more starts a four-byte UTF-8 sequence. The loop stops at the first one,
    // so a file fails once and not once per byte.
    for (const char byte : source) {
      EXPECT_LT(static_cast<unsigned char>(byte), 0xF0) << file.fileName().toStdString();
      if (static_cast<unsigned char>(byte) >= 0xF0) break;
    }
  }
  // A resource path that matched no files would pass every check above, so a minimum file count is
  // required.
  EXPECT_GT(seen, 50);
}

// --- Texts that hold only while they are true ---------------------------------------------------

TEST_F(TransferLayout, the_warning_not_to_leave_goes_when_the_transfer_is_over) {
  // One file still sending keeps the transfer running, so the hint must show.
  setSession(SessionStatus::sending, {sendingFile("a", 10, FileStatus::sending)});
  openProgress();
  auto* hint = findAnywhere("wakeLockHint");
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(waitWithEvents([&] { return hint->isVisible(); }, 5000));
  // The file finishes before the session, in the order the core reports an ending transfer.
  setFile("a", FileStatus::finished);
  setStatus(SessionStatus::finished);
  EXPECT_TRUE(waitWithEvents([&] { return !hint->isVisible(); }, 5000))
      << "the transfer is over: leaving or sleeping harms nothing";
}

TEST_F(TransferLayout, files_stopped_by_the_receivers_cancel_show_the_cancel_not_an_error) {
  // Row 0 is the finished file "a" and row 1 is the file "b" still sending.
  setSession(SessionStatus::sending,
             {sendingFile("a", 10, FileStatus::finished), sendingFile("b", 10, FileStatus::sending)});
  openProgress();
  ASSERT_TRUE(waitWithEvents([&] { return findAnywhere("fileRow1") != nullptr; }, 5000));
  // As the sender sees it: the session is marked first, then the cut upload fails.
  setStatus(SessionStatus::canceledByReceiver);
  setFile("b", FileStatus::failed, "Operation canceled");
  // Waits until the session label reads the receiver's cancel before it looks at the rows.
  ASSERT_TRUE(shows("sessionLabel", "Canceled by receiver"));
  // Gives "<missing>" when the row or its state item is absent, so a failure shows something
  // readable.
  auto stateOf = [&](const char* row) {
    auto* state = findItem(findAnywhere(row), "fileState");
    return state ? state->property("text").toString().toStdString() : "<missing>";
  };
  // File "b" failed with an error, yet its row must read as cancelled by the receiver because the
  // session says so.
  EXPECT_TRUE(waitWithEvents([&] { return stateOf("fileRow1") == "Canceled by receiver"; }, 5000))
      << stateOf("fileRow1");
  // A file that was already done keeps reading Done.
  EXPECT_EQ(stateOf("fileRow0"), "Done");
}

// --- Controls that stay where they are ----------------------------------------------------------

TEST_F(TransferLayout, the_auto_accept_switch_stays_put_when_the_first_request_arrives) {
  // The page over a stand-in for its view model: the share is running, then a browser asks.
  QQmlComponent stub(&qml.engine);
  // The object carries just the properties and functions WebSharePage.qml reads and calls.
  // pendingRequests and transferInProgress follow requests.count, so addRequest changes both of
  // them.
  stub.setData(R"(
    import QtQml
    import QtQml.Models
    QtObject {
      property string phase: "running"
      property string errorText: ""
      property bool hasShare: true
      property bool autoAccept: false
      property string pin: ""
      property var addresses: [{ip: "192.168.1.20", url: "http://192.168.1.20:7826",
                                qrData: "http://192.168.1.20:7826", wifi: true}]
      property ListModel requests: ListModel {}
      property int pendingRequests: requests.count
      property bool transferInProgress: requests.count > 0
      function addRequest(request) { requests.append(request) }
      function firstFrame() {}
      function back() {}
      function toggleAutoAccept() { autoAccept = !autoAccept }
      function accept(id) {}
      function decline(id) {}
      function copy(url, toast) {}
    })",
               QUrl());
  vm.reset(stub.create());
  ASSERT_TRUE(vm) << stub.errorString().toStdString();
  registerWebSharePages(routes, PageContext{});  // the page's own QML types
  load("pages/webshare/web_share/WebSharePage.qml", vm.get());
  auto* toggle = findAnywhere("autoAcceptSwitch");
  ASSERT_NE(toggle, nullptr);
  // The switch's position in the scene before any request, to compare after one arrives.
  const QRectF before = sceneRect(toggle);
  EXPECT_FALSE(findAnywhere("transferHint")->isVisible()) << "nobody asked: no transfer to interrupt";

  // One request in the form the page's request list expects, still waiting for an answer.
  const QVariant request = QVariantMap{{"sessionId", "b1"},
                                       {"deviceInfo", "Firefox (Linux)"},
                                       {"ip", "192.168.1.30"},
                                       {"waiting", true},
                                       {"picture", ""}};
  // Appending raises requests.count to 1, so transferInProgress turns true and the transfer hint
  // appears.
  QMetaObject::invokeMethod(vm.get(), "addRequest", Q_ARG(QVariant, request));
  settle();
  EXPECT_TRUE(findAnywhere("transferHint")->isVisible());
  // The hint must appear without moving the switch.
  EXPECT_EQ(sceneRect(toggle), before) << "a click aimed at the switch must still hit it";
}

// --- Right to left ------------------------------------------------------------------------------

TEST_F(TransferLayout, the_back_arrow_points_left_in_a_left_to_right_layout) {
  // appBar true shows the app bar that holds the back button.
  setSession(SessionStatus::sending, {sendingFile("a", 10, FileStatus::sending)});
  openProgress(true);
  auto* back = findAnywhere("backButton");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(iconSource(back), QUrl("qrc:/kestrow/img/ic_arrow_back.svg"));
  auto* bar = findAnywhere("totalBar");
  auto* fill = findAnywhere("totalBarFill");
  // Left to right, the fill of the total bar starts at the bar's left edge, within half a pixel.
  EXPECT_NEAR(sceneRect(fill).left(), sceneRect(bar).left(), 0.5);
}

TEST_F(TransferLayout, a_mirrored_progress_page_fills_its_bars_from_the_right_and_points_back_to_the_right) {
  // The mirrored frame must exist before openProgress loads the page under it.
  mirror();
  qml.settings.setLocale(AppLocale::ar);
  // "a" is 100,000,000 bytes at half done and "b" is 400,000,000 bytes queued. That is 50,000,000
  // of 500,000,000 bytes, so the total bar stands at 10 %.
  setSession(SessionStatus::sending, {sendingFile("a", 100'000'000, FileStatus::sending),
                                      sendingFile("b", 400'000'000, FileStatus::queue)});
  core.loop.callSync([&] { core.progress->setProgress("a", "s1", 0.5); });
  openProgress(true);
  auto* bar = findAnywhere("totalBar");
  auto* fill = findAnywhere("totalBarFill");
  ASSERT_TRUE(bar && fill);
  // The fill starts at zero width until the view model publishes progress.
  ASSERT_TRUE(waitWithEvents([&] { return fill->width() > 0; }, 5000));
  // Mirrored, the fill grows from the right: its right edge meets the bar's right edge, and its
  // left edge lies strictly inside the bar.
  EXPECT_NEAR(sceneRect(fill).right(), sceneRect(bar).right(), 0.5);
  EXPECT_LT(sceneRect(fill).left(), sceneRect(bar).right() - 1);
  EXPECT_GT(sceneRect(fill).left(), sceneRect(bar).left() + 1);

  auto* fileBar = findAnywhere("fileBar");
  auto* fileFill = findAnywhere("fileBarFill");
  ASSERT_TRUE(fileBar && fileFill);
  // The row of file "a" fills from the right as well, here to half its width.
  EXPECT_NEAR(sceneRect(fileFill).right(), sceneRect(fileBar).right(), 0.5);
  EXPECT_GT(sceneRect(fileFill).left(), sceneRect(fileBar).left() + 1);

  auto* back = findAnywhere("backButton");
  ASSERT_NE(back, nullptr);
  // In a mirrored layout the back button uses the forward arrow, which points right.
  EXPECT_EQ(iconSource(back), QUrl("qrc:/kestrow/img/ic_arrow_forward.svg"));

  // Sizes read as written inside the Arabic line, each kept whole.
  ASSERT_TRUE(shows("sizeLine", "الحجم: \u206647.7 MB/476.8 MB\u2069"));
  auto* size = findItem(findAnywhere("fileRow0"), "fileSize");
  ASSERT_NE(size, nullptr);
  // 100,000,000 / 1,048,576 ≈ 95.4 MB. A right-to-left mark, then a first-strong isolate around
  // the parenthesis, keeps the size whole beside the Arabic text.
  EXPECT_EQ(size->property("text").toString(), QString::fromUtf8("\u200F\u2068(95.4 MB)\u2069"));
}

// KESTROW_PROGRESS_SCREENSHOTS=<dir> saves the progress page of a file being received, in English and
// in Arabic (mirrored, as the root window is), at the window's minimum size.
TEST_F(TransferLayout, screenshots) {
  const auto shots = qEnvironmentVariable("KESTROW_PROGRESS_SCREENSHOTS");
  // Without the variable the test is skipped, so normal runs write no files.
  if (shots.isEmpty()) GTEST_SKIP() << "no screenshot folder given";
  window.resize(1080, 740);
  QString error;
  // The themed frame becomes the page's parent, so the picture shows the page inside its theme.
  auto root = themedFrame(qml.engine, window, &error);
  ASSERT_NE(root, nullptr) << error.toStdString();
  pageParent = root.get();

  const auto file = [](std::string id, std::string name, std::int64_t size, FileType type,
                       FileStatus status) {
    return ReceivingFile{.file = FileDto{.id = id, .fileName = name, .size = size, .fileType = type},
                         .status = status};
  };
  // Each pass switches locale and writes the session again before building a new page.
  for (const auto& [name, locale] :
       {std::pair{"progress-page-en.png", AppLocale::en}, std::pair{"progress-page-ar.png", AppLocale::ar}}) {
    qml.settings.setLocale(locale);
    core.loop.callSync([&] {
      // A receive session "r1" with three files: one done, one at 13.86 % and one queued. Its
      // start time of four seconds ago gives the page an elapsed time to show.
      ServerState server;
      ReceiveSessionState session{.sessionId = "r1", .status = SessionStatus::sending, .sender = peer()};
      session.destinationDirectory = "/home/maya/Downloads";
      session.startTime = clock.nowMillis() - 4000;
      for (auto f : {file("a", "notes.md", 12'000, FileType::text, FileStatus::finished),
                     file("b", "big500.bin", 500'000'000, FileType::other, FileStatus::sending),
                     file("c", "holiday.jpg", 3'400'000, FileType::image, FileStatus::queue)}) {
        session.files.insertOrAssign(f.file.id, f);
      }
      server.session = session;
      core.server->setState(server);
      core.progress->setProgress("a", "r1", 1.0);
      core.progress->setProgress("b", "r1", 0.1386);
    });
    // No app bar here, as the page of a file being received is shown in this picture.
    auto model = std::make_unique<ProgressPageViewModel>(
        deps, ProgressPageViewModel::Args{.sessionId = "r1", .closeOnExit = true});
    auto* raw = model.get();
    vm = std::move(model);
    load("pages/transfer/progress_page/ProgressPage.qml", raw);
    raw->firstFrame();
    // Waits until a speed is known so the picture shows the line filled in.
    ASSERT_TRUE(waitWithEvents([&] { return raw->speed() != ""; }, 5000));
    // The picture once the bars' animations have ended.
    const QImage still = stillPicture(window);
    ASSERT_FALSE(still.isNull()) << name;
    EXPECT_TRUE(still.save(shots + "/" + name)) << name;
    // The page goes before its view model, and both go before the next locale builds new ones.
    view.reset();
    vm.reset();
  }
}

}  // namespace
}  // namespace kestrow::testing
