// The pairing pages and the code dialog in a real window, over their core flows on a running loop.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <boost/asio/steady_timer.hpp>
#include <filesystem>
#include <mutex>

#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "core/features/pairing/pairing_routes.h"
#include "core/features/pairing/qr_payload.h"
#include "core/util/ip_compressor.h"
#include "pages/pairing/pairing_pages.h"
#include "pages/pairing/receive_scan_code/code_reader_module.h"
#include "pages/pairing/receive_scan_code/scan_code_view_model.h"
#include "pages/pairing/send_password_code/password_code_view_model.h"
#include "pages/pairing/send_qr_code/qr_code_view_model.h"
#include "pages/webshare/web_share/qr_code_item.h"
#include "shell/app_qml.h"
#include "support/fake_ui_port.h"
#include "support/headless_app.h"
#include "support/quick_items.h"
#include "support/temp_dir.h"

namespace kestrow {
namespace {

// A picture of a QR code of `text`, drawn from the same module matrix the pages draw.
QImage qrPicture(const std::string& text) {
  // QrCodeItem::encode reports the side length through `size` and returns the modules row by row,
  // so module (x, y) sits at index y * size + x.
  int size = 0;
  const auto modules = QrCodeItem::encode(QByteArray::fromStdString(text), size);
  // Each module becomes a 6-pixel square inside a 4-module white border. A 21-module code
  // therefore gives a (21 + 8) * 6 = 174-pixel square. The border is the quiet zone a QR decoder
  // needs around the code.
  const int scale = 6, quiet = 4;
  QImage image((size + 2 * quiet) * scale, (size + 2 * quiet) * scale, QImage::Format_RGB32);
  // The image starts white, so only the dark modules need painting.
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (modules[static_cast<std::size_t>(y * size + x)])
        painter.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
  return image;
}

// Each test gets a fresh core loop, temporary folder and 1080x740 window. The QML engine comes
// from appQml() and is shared by every test, so its settings and warnings carry over unless a test
// resets them. `vm` and `page` hold whatever the test opened last.
class PairingPagesTest : public ::testing::Test {
 protected:
  // Runs once per suite. The route table is thrown away; registering the pairing pages is done
  // here only so the QR item type is known to QML before any page that draws a code is created.
  static void SetUpTestSuite() {
    testing::ensureGuiOnlyApplication();
    RouteTable routes;
    registerPairingPages(routes, PairingPagesDeps{});  // registers the QR item type
  }

  // The loop starts before anything can post work to it. Pages reach the fixture's navigator
  // through the "navigator" context property. Warnings are cleared after the window is shown, so
  // each test's final check sees only its own warnings.
  void SetUp() override {
    loop.start();
    qml.engine.rootContext()->setContextProperty("navigator", &navigator);
    window.resize(1080, 740);
    window.show();
    qml.warnings.clear();
  }
  // The order matters. The page and its view model go first, because they may still call into the
  // loop or the app. The app is then shut down and destroyed on the loop thread through callSync,
  // and only after that does the loop stop; callSync needs the running loop to run its work.
  void TearDown() override {
    page.reset();
    vm.reset();
    if (app)
      loop.callSync([&] {
        app->features->shutdown();
        app.reset();
      });
    loop.stop();
  }

  // The app is built on the loop thread, with its home and downloads folders inside the temporary
  // root.
  void buildApp() {
    loop.callSync([&] {
      app = std::make_unique<testing::HeadlessApp>(
          loop, ui, testing::HeadlessAppSetup{.home = root.path(), .downloads = root.path() / "Downloads"});
      // Any free port: the default one may be taken by another test running at the same time.
      app->store.settings->setPort(0);
    });
  }

  // The view model is owned before the page exists, so the page's `vm` property points at a live
  // object. `vm` and `parent` are given as initial properties, so the first bindings already see
  // them. Only items are sized; dialogs are opened through their open() method when they have one.
  // The final processEvents lets layout and bindings settle before the test looks at anything.
  void open(const char* qml, std::unique_ptr<QObject> model) {
    vm = std::move(model);
    QQmlComponent component(&this->qml.engine, RouteTable::resource(qml));
    page.reset(component.createWithInitialProperties(
        {{"vm", QVariant::fromValue(vm.get())}, {"parent", QVariant::fromValue(window.contentItem())}}));
    ASSERT_TRUE(page) << component.errorString().toStdString();
    if (auto* item = qobject_cast<QQuickItem*>(page.get())) item->setSize(QSizeF(1080, 740));
    if (page->metaObject()->indexOfMethod("open()") >= 0) QMetaObject::invokeMethod(page.get(), "open");
    QCoreApplication::processEvents();
  }

  QQuickItem* find(const char* name) const {
    QQuickItem* root = qobject_cast<QQuickItem*>(page.get());
    // A dialog is not an item. Its contentItem sits inside the popup's item tree, so climbing
    // parentItem to the top reaches the root that also holds the header and buttons.
    if (!root) {
      // A dialog: its items live in its popup item.
      root = page->property("contentItem").value<QQuickItem*>();
      while (root && root->parentItem()) root = root->parentItem();
    }
    return testing::findItem(root, name);
  }

  // The engine is shared, not owned; appQml() hands back the same engine to every fixture.
  AppQml& qml = appQml();
  CoreLoop loop;
  RouteTable routes;
  // The navigator resolves routes against the fixture's `routes`, which a test may extend, as the
  // help-page test does.
  Navigator navigator{routes};
  testing::FakeUiPort ui;
  testing::TempDir root;
  // The app stays null unless buildApp ran; TearDown shuts it down only when it exists.
  std::unique_ptr<testing::HeadlessApp> app;
  QQuickWindow window;
  std::unique_ptr<QObject> vm;
  std::unique_ptr<QObject> page;
};

TEST_F(PairingPagesTest, qr_page_covers_the_code_while_offline_and_refresh_restarts_the_server) {
  // A real app is needed here, because the QR shower restarts the app's own server.
  buildApp();
  // The shower is made on the loop thread, where the pairing feature lives. Its `true` corresponds
  // to the "isSend":true checked in the code below.
  auto shower = loop.callSync([&] { return app->features->pairing().createQrShower(true); });
  open("pages/pairing/send_qr_code/SendQrCodePage.qml", std::make_unique<QrCodeViewModel>(&loop, shower));
  auto* model = static_cast<QrCodeViewModel*>(vm.get());
  // The code arrives from the loop. waitWithEvents keeps Qt events flowing while it polls.
  ASSERT_TRUE(testing::waitWithEvents([&] { return !model->code().isEmpty(); }));
  EXPECT_TRUE(find("offlineCover")->isVisible());
  // The code is already drawn under the cover, so uncovering it needs no new encoding.
  EXPECT_GT(find("qrCode")->property("modules").toInt(), 0);

  // Refresh while offline restarts the server, stores the values it really uses and uncovers a new code.
  QMetaObject::invokeMethod(find("refreshButton"), "clicked");
  ASSERT_TRUE(testing::waitWithEvents([&] { return !model->offline(); }));
  EXPECT_FALSE(find("offlineCover")->isVisible());
  // The button is spinning right after the refresh and must stop on its own below.
  EXPECT_TRUE(find("refreshButton")->property("spinning").toBool());
  EXPECT_TRUE(testing::waitWithEvents([&] { return !model->refreshing(); }))
      << "the button stops turning after a second";
  // The settings and the live server state are read together on the loop thread. -2 stands for "no
  // server running" and cannot match a stored port, so the equality check below fails when no
  // server is running.
  const auto [alias, port, running] = loop.callSync([&] {
    const auto& s = *app->store.settings->state();
    const auto& server = *app->server().state();
    return std::make_tuple(s.alias, s.port, server ? server->port : -2);
  });
  // buildApp asked for port 0. After the restart, the stored port must equal the port the server
  // really bound, not 0.
  EXPECT_EQ(port, running);
  // The code is JSON text. Searching for the exact key and value shows the alias read from
  // settings is inside the payload.
  EXPECT_NE(model->code().toStdString().find("\"alias\":\"" + alias + "\""), std::string::npos);
  EXPECT_NE(model->code().toStdString().find("\"isSend\":true"), std::string::npos);
  EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
}

// Records what the scan page's processing decided.
class RecordingNavigator final : public ScanNavigator {
 public:
  // Only the key is recorded; the number is ignored.
  void notice(std::string key, int) override { record("notice " + key); }
  // The link is recorded and refused. In the scan tests this refusal is followed by a recorded
  // "home".
  boost::asio::awaitable<bool> offerLink(std::string url) override {
    record("link " + url);
    co_return false;
  }
  void showTab(HomeTab) override {}
  void backToHome() override { record("home"); }
  // A copy is returned under the lock, because the processor records from the loop thread while
  // the test reads from the GUI thread.
  std::vector<std::string> lines() {
    std::lock_guard lock(_mutex);
    return _lines;
  }

 private:
  void record(std::string line) {
    std::lock_guard lock(_mutex);
    _lines.push_back(std::move(line));
  }
  std::mutex _mutex;
  std::vector<std::string> _lines;
};

// This peer fails every call: heartbeats answer false and registration answers status 500. None of
// these tests needs a peer that succeeds.
class NoPeer final : public PairingPeer {
 public:
  boost::asio::awaitable<bool> heartbeat(std::string, std::int64_t, bool) override { co_return false; }
  boost::asio::awaitable<RegisterAnswer> registerAt(Device, Json) override {
    co_return RegisterAnswer{.status = 500};
  }
};

TEST_F(PairingPagesTest, scan_page_reads_a_picture_of_our_own_code_and_refuses_a_picture_without_one) {
  // The decoder gives back exactly what our payload writer put in the code.
  Device own;
  own.id = "id-1";
  // The quotes and the non-ASCII letter check that escaping survives writing the payload and
  // decoding it again.
  own.alias = "Quiet \"Fig\" ü";
  own.port = 7826;
  own.fingerprint = std::string(64, 'A');
  const std::string payload = QrPayload::make(own, "192.168.4.4", {"192.168.4.4", "10.0.0.2"}, true);
  // The decoder lives in the module the page loads when it opens, found beside the program's library.
  const auto module = CodeReaderModule::load(CodeReaderModule::defaultPath(), false);
  ASSERT_TRUE(module.reader) << module.error.toStdString();
  // The payload must come back byte for byte from a picture drawn by qrPicture.
  EXPECT_EQ(module.reader->decode(qrPicture(payload)), payload);

  // Two inputs are prepared: a picture of a link code, and a plain white picture with no code in
  // it.
  const auto picture = root.path() / "code.png";
  ASSERT_TRUE(qrPicture("https://example.org/pair").save(QString::fromStdString(picture.string())));
  const auto blank = root.path() / "blank.png";
  QImage white(200, 200, QImage::Format_RGB32);
  white.fill(Qt::white);
  ASSERT_TRUE(white.save(QString::fromStdString(blank.string())));

  FakeClock clock;
  NoPeer peer;
  // Each input gets a fresh recorder, processor and page. The expected first line differs, and
  // "home" must always follow it.
  for (const auto& [file, expected] : {std::pair{picture, std::string("link https://example.org/pair")},
                                       std::pair{blank, std::string("notice dialogs.qr.error")}}) {
    RecordingNavigator navigator;
    auto processor = std::make_shared<ScanResultProcessor>(ScanResultDeps{
        peer, clock, navigator, [] { return Device{}; }, [] { return std::string(); }, nullptr, nullptr});
    open("pages/pairing/receive_scan_code/ReceiveScanCodePage.qml",
         std::make_unique<ScanCodeViewModel>(&loop, processor,
                                             CodeReaderModule::load(CodeReaderModule::defaultPath(), false)));
    auto* model = static_cast<ScanCodeViewModel*>(vm.get());
    // Without a camera, the picture button is the only way in, so it must be shown and enabled
    // while the reader is loaded.
    EXPECT_FALSE(model->hasCamera());
    EXPECT_TRUE(find("pickPictureButton")->isVisible());
    EXPECT_TRUE(find("pickPictureButton")->isEnabled());
    EXPECT_FALSE(find("unavailableText")->isVisible());
    model->decodeDropped({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    // Decoding and processing run asynchronously, so the test waits until both lines are recorded.
    ASSERT_TRUE(testing::waitWithEvents([&] { return navigator.lines().size() == 2; })) << file;
    EXPECT_EQ(navigator.lines(), (std::vector<std::string>{expected, "home"}));
    // `handling` stays set once a code has been handled. This is what turns the next file away.
    EXPECT_TRUE(model->handling());
    // The page handles one code only.
    model->decodeFile(QUrl::fromLocalFile(QString::fromStdString(picture.string())));
    // Nothing should happen, so there is no event to wait for; a fixed 100 ms gives any decoding
    // time to show up.
    QTest::qWait(100);
    EXPECT_EQ(navigator.lines().size(), 2u);
    // The page goes before its view model, because the page's bindings refer to the view model.
    page.reset();
    vm.reset();
  }
  EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
}

TEST_F(PairingPagesTest, scan_page_without_its_reading_module_says_why_and_reads_nothing) {
  const auto picture = root.path() / "code.png";
  ASSERT_TRUE(qrPicture("https://example.org/pair").save(QString::fromStdString(picture.string())));
  // The file has the reader library's name but holds a PNG, so it exists yet cannot be loaded as a
  // library.
  const auto notLibrary = root.path() / "libkestrow_code_reader.so";
  ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(notLibrary.string()), "PNG"));
  // Our own library is loaded already but has no reader to make.
  const QString otherLibrary =
      QFileInfo(CodeReaderModule::defaultPath()).absolutePath() + "/libkestrow_app.so";
  ASSERT_TRUE(QFileInfo::exists(otherLibrary));

  FakeClock clock;
  NoPeer peer;
  // Three kinds of failure are covered: a missing file, a file that is not a library, and a
  // library without a reader. Each must give no reader and an error that names the path.
  for (const auto& path : {QString::fromStdString((root.path() / "missing" / "module.so").string()),
                           QString::fromStdString(notLibrary.string()), otherLibrary}) {
    auto loaded = CodeReaderModule::load(path, true);
    EXPECT_FALSE(loaded.reader) << path.toStdString();
    EXPECT_TRUE(loaded.error.startsWith("Reading QR codes is not available: ")) << loaded.error.toStdString();
    EXPECT_TRUE(loaded.error.contains(path)) << loaded.error.toStdString();

    RecordingNavigator navigator;
    auto processor = std::make_shared<ScanResultProcessor>(ScanResultDeps{
        peer, clock, navigator, [] { return Device{}; }, [] { return std::string(); }, nullptr, nullptr});
    // The error is copied now, because `loaded` is moved into the view model below.
    const QString error = loaded.error;
    open("pages/pairing/receive_scan_code/ReceiveScanCodePage.qml",
         std::make_unique<ScanCodeViewModel>(&loop, processor, std::move(loaded)));
    auto* model = static_cast<ScanCodeViewModel*>(vm.get());
    EXPECT_FALSE(model->hasCamera());
    // With no reader, the button is disabled and the loader's reason is shown word for word.
    EXPECT_FALSE(find("pickPictureButton")->isEnabled());
    EXPECT_TRUE(find("unavailableText")->isVisible());
    EXPECT_EQ(find("unavailableText")->property("text").toString(), error);
    // A dropped picture is left alone: no decoding starts, nothing is handled.
    model->decodeDropped({QUrl::fromLocalFile(QString::fromStdString(picture.string()))});
    // Only one pass of events runs. `handling` staying false and the empty recorder show that no
    // decoding started.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->handling());
    EXPECT_TRUE(navigator.lines().empty());
    page.reset();
    vm.reset();
  }
  EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
}

// "How to view the QR code?" opens the steps on the sender's device in the picture of the language's
// pictures, whole in the page and named for screen readers: Traditional Chinese reads the English words
// over the Chinese picture, as its pages read the English steps.
TEST_F(PairingPagesTest, how_to_view_opens_the_senders_steps_in_the_picture_of_the_language) {
  // The help page is not a pairing route. Adding it lets the fixture's navigator resolve the push.
  routes.addPage("/ViewHelpPage", RouteTable::resource("pages/settings/view_help/ViewHelpPage.qml"));
  // Each push carries the page URL, the route name and a property map, at positions 0, 1 and 2.
  QSignalSpy pushes(&navigator, &Navigator::pushRequested);
  FakeClock clock;
  NoPeer peer;
  // `folder` is the picture folder expected for the locale, and `words` must appear in the
  // picture's accessible name.
  struct Case {
    AppLocale locale;
    const char* folder;
    const char* words;
  };
  // English and Simplified Chinese use their own folders. Traditional Chinese takes the "zh"
  // picture with English words. Arabic takes the "en" picture.
  for (const auto& c :
       {Case{AppLocale::en, "en", "Open Kestrow"}, Case{AppLocale::zhCn, "zh", "打开Kestrow"},
        Case{AppLocale::zhTw, "zh", "Open Kestrow"}, Case{AppLocale::ar, "en", "Open Kestrow"}}) {
    SCOPED_TRACE(languageTag(c.locale));
    qml.settings.setLocale(c.locale);
    RecordingNavigator recorder;
    auto processor = std::make_shared<ScanResultProcessor>(ScanResultDeps{
        peer, clock, recorder, [] { return Device{}; }, [] { return std::string(); }, nullptr, nullptr});
    open("pages/pairing/receive_scan_code/ReceiveScanCodePage.qml",
         std::make_unique<ScanCodeViewModel>(&loop, processor,
                                             CodeReaderModule::load(CodeReaderModule::defaultPath(), false)));
    // "follow" is invoked directly and must push exactly once.
    ASSERT_TRUE(QMetaObject::invokeMethod(find("howToView"), "follow"));
    ASSERT_EQ(pushes.size(), 1);
    const auto pushed = pushes.takeFirst();
    EXPECT_EQ(pushed.at(1).toString(), "/ViewHelpPage");
    // The scan page is released before the pushed page is built. find() then searches only the new
    // page.
    page.reset();
    vm.reset();

    // The help page is built from the same URL and properties the push carried, parented to the
    // window.
    auto properties = pushed.at(2).toMap();
    properties.insert("parent", QVariant::fromValue(window.contentItem()));
    QQmlComponent component(&qml.engine, pushed.at(0).toUrl());
    page.reset(component.createWithInitialProperties(properties));
    ASSERT_TRUE(page) << component.errorString().toStdString();
    qobject_cast<QQuickItem*>(page.get())->setSize(QSizeF(1080, 740));
    auto* picture = find("helpPicture");
    ASSERT_NE(picture, nullptr);
    // The picture loads asynchronously, so the test waits for Ready before reading its size and
    // source.
    ASSERT_TRUE(testing::waitWithEvents([&] {
      return picture->property("status").toInt() == 1; /* Ready */
    }));
    EXPECT_TRUE(picture->property("source").toUrl().toString().endsWith(
        QString("/img/%1/help_send_qr_code.svg").arg(c.folder)))
        << picture->property("source").toUrl().toString().toStdString();
    // Drawn at the size it is shown, within the page under its title.
    const QSizeF painted(picture->property("paintedWidth").toReal(),
                         picture->property("paintedHeight").toReal());
    // Over 600 pixels wide, and painted at exactly its implicit width, means the picture is drawn
    // at its own size and not scaled.
    EXPECT_GT(painted.width(), 600);
    EXPECT_EQ(picture->property("implicitWidth").toReal(), painted.width());
    // The item's whole box, mapped to scene coordinates, must lie inside the 1080x740 window.
    const auto box = picture->mapRectToScene(QRectF(0, 0, picture->width(), picture->height()));
    EXPECT_TRUE(QRectF(0, 0, 1080, 740).contains(box)) << box.width() << "x" << box.height();
    const auto* reader = QAccessible::queryAccessibleInterface(picture);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->text(QAccessible::Name).contains(QString::fromUtf8(c.words)))
        << reader->text(QAccessible::Name).toStdString();
    page.reset();
  }
  // The locale is put back, because the engine's settings are shared with later tests.
  qml.settings.setLocale(AppLocale::en);
  EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
}

// KESTROW_SCAN_SCREENSHOTS=<dir> saves the scan page without its reading module at the window's
// smallest size, in English and in Chinese (the reason itself comes from the system's loader). The
// page keeps its own dark look, as a camera's screen does, in either theme.
TEST_F(PairingPagesTest, screenshots_of_the_scan_page_without_its_reading_module) {
  // The test only runs when a folder for the pictures is named.
  const auto shots = qEnvironmentVariable("KESTROW_SCAN_SCREENSHOTS");
  if (shots.isEmpty()) GTEST_SKIP() << "no screenshot folder given";
  window.resize(1080, 740);
  QString error;
  // The page is parented to a themed frame rather than the bare content item, so the picture shows
  // it with the app's theme.
  auto frameItem = testing::themedFrame(qml.engine, window, &error);
  ASSERT_NE(frameItem, nullptr) << error.toStdString();

  FakeClock clock;
  NoPeer peer;
  // The path lies under the empty temporary root, so loading fails and the page shows the loader's
  // own message.
  const QString missing =
      QString::fromStdString((root.path() / "lib" / "libkestrow_code_reader.so").string());
  for (const auto& [name, locale] : {std::pair{"scan-unavailable-en.png", AppLocale::en},
                                     std::pair{"scan-unavailable-zh.png", AppLocale::zhCn}}) {
    qml.settings.setLocale(locale);
    RecordingNavigator navigator;
    auto processor = std::make_shared<ScanResultProcessor>(ScanResultDeps{
        peer, clock, navigator, [] { return Device{}; }, [] { return std::string(); }, nullptr, nullptr});
    vm = std::make_unique<ScanCodeViewModel>(&loop, processor, CodeReaderModule::load(missing, true));
    QQmlComponent component(&this->qml.engine,
                            RouteTable::resource("pages/pairing/receive_scan_code/ReceiveScanCodePage.qml"));
    page.reset(component.createWithInitialProperties(
        {{"vm", QVariant::fromValue(vm.get())}, {"parent", QVariant::fromValue(frameItem.get())}}));
    ASSERT_TRUE(page) << component.errorString().toStdString();
    qobject_cast<QQuickItem*>(page.get())->setSize(QSizeF(1080, 740));
    // The picture is a grab of the whole window after the page has been sized.
    const QImage still = testing::stillPicture(window);
    ASSERT_FALSE(still.isNull()) << name;
    // A failed save is only an EXPECT, so the other locale still gets its picture.
    EXPECT_TRUE(still.save(shots + "/" + name)) << name;
    page.reset();
    vm.reset();
  }
  qml.settings.setLocale(AppLocale::en);
}

// On a mirrored page the steps start at the right, as the page's other lines do, also where the
// language lacks them and they read in English (left alone, such a line followed its Latin letters).
TEST_F(PairingPagesTest, the_steps_start_at_the_right_of_a_mirrored_page) {
  QString error;
  auto frame = testing::themedFrame(qml.engine, window, &error);
  ASSERT_NE(frame, nullptr) << error.toStdString();
  // The pages are registered for real here, so each entry supplies its QML URL and a view-model
  // factory.
  RouteTable pages;
  registerPairingPages(pages, PairingPagesDeps{});
  for (const auto& [locale, start] :
       {std::pair{AppLocale::en, Qt::AlignLeft}, std::pair{AppLocale::ar, Qt::AlignRight}}) {
    qml.settings.setLocale(locale);
    for (const auto route : {pairingRoutes::sendQrCodePage, pairingRoutes::sendPasswordCodePage,
                             pairingRoutes::receivePasswordCodePage, pairingRoutes::receiveScanCodePage}) {
      SCOPED_TRACE(std::string(languageTag(locale)) + " " + route.str());
      const auto* entry = pages.page(QString::fromStdString(route.str()));
      ASSERT_NE(entry, nullptr);
      // The factory is given empty arguments; only the layout of the static steps is checked.
      vm = entry->viewModel({});
      QQmlComponent component(&qml.engine, entry->qml);
      page.reset(component.createWithInitialProperties(
          {{"vm", QVariant::fromValue(vm.get())}, {"parent", QVariant::fromValue(frame.get())}}));
      ASSERT_TRUE(page) << component.errorString().toStdString();
      // effectiveHorizontalAlignment already includes mirroring. Arabic must therefore give
      // AlignRight for every step, even where the step's text falls back to English.
      for (const char* step : {"stepInstall", "stepNetwork", "stepAction"}) {
        ASSERT_NE(find(step), nullptr) << step;
        EXPECT_EQ(find(step)->property("effectiveHorizontalAlignment").toInt(), start) << step;
      }
      page.reset();
      vm.reset();
    }
  }
  qml.settings.setLocale(AppLocale::en);
  EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
}

struct PasswordPages {
  // The network starts with one address. That address is the one the send page must encode.
  Notifier<NetworkState> network{NetworkState{{"192.168.1.20"}, true}};
  PairingGate gate;
  EventBusUtil bus;
  std::vector<std::string> connects;
  std::vector<std::string> notices;
};

TEST_F(PairingPagesTest, send_password_page_shows_the_code_of_the_current_address_and_follows_it) {
  PasswordPages core;
  // The flow gets the fixture loop's executor and its io_context executor; no ports are needed on
  // the send side.
  auto flow =
      std::make_shared<PasswordCodeVm>(PasswordCodeVm::Side::send, core.network, core.gate, core.bus,
                                       loop.executor(), loop.context().get_executor(), PasswordCodePorts{});
  open("pages/pairing/send_password_code/SendPasswordCodePage.qml",
       std::make_unique<PasswordCodeViewModel>(&loop, flow));
  auto* text = find("codeText");
  // The expected code is the same compression of the current address.
  const auto code = QString::fromStdString(IpCompressor::compressIp("192.168.1.20"));
  ASSERT_TRUE(testing::waitWithEvents([&] { return text->property("text").toString() == code; }));
  // The gate must report that a code is being shown while the page is open. It is read on the loop
  // thread.
  EXPECT_TRUE(loop.callSync([&] { return core.gate.showingCode(); }));

  // Network changes are made on the loop thread, as the core would make them. The page must follow
  // each one.
  loop.callSync([&] { core.network.setState(NetworkState{{"10.0.0.9"}, true}); });
  const auto next = QString::fromStdString(IpCompressor::compressIp("10.0.0.9"));
  EXPECT_TRUE(testing::waitWithEvents([&] { return text->property("text").toString() == next; }));
  // With no address, the page shows "no net" and copying the code fails.
  loop.callSync([&] { core.network.setState(NetworkState{{}, true}); });
  EXPECT_TRUE(testing::waitWithEvents([&] { return text->property("text").toString() == "no net"; }));
  EXPECT_FALSE(static_cast<PasswordCodeViewModel*>(vm.get())->copyCode());

  // A second device asked while the first waited for the person: the page says so.
  EXPECT_FALSE(find("secondDeviceNotice")->isVisible());
  // The event's payload is the asking device's address as a std::string inside std::any, and the
  // notice must quote it.
  core.bus.fire({events::pairingRefusedWhileWaiting, std::any(std::string("10.0.0.66"))});
  ASSERT_TRUE(testing::waitWithEvents([&] { return find("secondDeviceNotice")->isVisible(); }));
  EXPECT_NE(find("secondDeviceNotice")->property("text").toString().indexOf("10.0.0.66"), -1);

  // Closing the page must clear the gate's flag. The release reaches the loop later, so the test
  // polls.
  page.reset();
  vm.reset();
  EXPECT_TRUE(
      testing::waitWithEvents([&] { return !loop.callSync([&] { return core.gate.showingCode(); }); }));
  EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
}

TEST_F(PairingPagesTest, receive_password_page_takes_ten_characters_and_shows_a_failed_attempt) {
  PasswordPages core;
  // The connect port reads `answer` each time it runs, so the test can change the outcome between
  // attempts.
  auto answer = CodePairingOutcome::failed;
  auto flow = std::make_shared<PasswordCodeVm>(
      PasswordCodeVm::Side::receive, core.network, core.gate, core.bus, loop.executor(),
      loop.context().get_executor(),
      PasswordCodePorts{.connect = [&](std::string code) -> boost::asio::awaitable<CodePairingOutcome> {
                          // Runs on the loop. It records the code it was asked for and returns the
                          // outcome set at that moment.
                          core.connects.push_back(code);
                          co_return answer;
                        },
                        .notice = [&](std::string key, int) { core.notices.push_back(key); },
                        .backToHome = [] {}});
  open("pages/pairing/receive_password_code/ReceivePasswordCodePage.qml",
       std::make_unique<PasswordCodeViewModel>(&loop, flow));
  auto* field = find("codeField");
  field->forceActiveFocus();
  // Twelve keys are typed, but only the first ten characters are kept.
  for (char c : std::string("ABCDEFGHJKMN")) QTest::keyClick(&window, c);
  EXPECT_EQ(field->property("text").toString(), "ABCDEFGHJK");
  EXPECT_FALSE(find("codeError")->isVisible());

  // The own code is refused before any request; another code that nobody answers shows the line.
  field->setProperty("text", QString::fromStdString(IpCompressor::compressIp("192.168.1.20")));
  QMetaObject::invokeMethod(find("receiveButton"), "clicked");
  ASSERT_TRUE(
      testing::waitWithEvents([&] { return loop.callSync([&] { return core.notices.size(); }) == 1u; }));
  EXPECT_FALSE(find("codeError")->isVisible());
  // A lowercase code is accepted, and Return submits it like the button does.
  field->setProperty("text", QString::fromStdString(IpCompressor::compressIp("192.168.1.77")).toLower());
  QTest::keyClick(&window, Qt::Key_Return);
  ASSERT_TRUE(testing::waitWithEvents([&] { return find("codeError")->isVisible(); }));
  EXPECT_EQ(find("codeError")->property("text").toString(),
            "Please confirm if the PIN is correct or if it is on the same WiFi network");
  // Only the second attempt reached connect.
  EXPECT_EQ(loop.callSync([&] { return core.connects; }).size(), 1u);

  // The person at the other device refused this one: the line says so, and blames no code.
  loop.callSync([&] { answer = CodePairingOutcome::refused; });
  QTest::keyClick(&window, Qt::Key_Return);
  ASSERT_TRUE(testing::waitWithEvents([&] {
    return find("codeError")->property("text").toString() == "The other device refused the pairing.";
  })) << find("codeError")->property("text").toString().toStdString();
  EXPECT_TRUE(find("codeError")->isVisible());
  EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
}

TEST_F(PairingPagesTest, code_dialog_hint_depends_on_the_selection) {
  for (const auto& [hasFiles, hint] :
       {std::pair{true, "Scan to receive quickly"}, std::pair{false, "Scan to connect quickly"}}) {
    open("dialogs/pairing/MyCodeDialog.qml",
         std::make_unique<QrCodeViewModel>(nullptr, nullptr, nullptr, QString(), hasFiles));
    auto* label = find("hint");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString(), QString::fromUtf8(hint));
    page.reset();
    vm.reset();
  }
  EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
}

TEST_F(PairingPagesTest, pairing_question_shows_which_device_and_answers_the_persons_choice) {
  const struct {
    const char* button;
    bool confirmed;
  } answers[] = {{"confirmPairingButton", true}, {"refusePairingButton", false}};
  for (const auto& choice : answers) {
    const char* button = choice.button;
    const bool confirmed = choice.confirmed;
    QQmlComponent component(&qml.engine, RouteTable::resource("dialogs/pairing/PairingConfirmDialog.qml"));
    page.reset(
        component.createWithInitialProperties({{"alias", "Bob <b>laptop</b>"},
                                               {"deviceModel", "ThinkPad"},
                                               {"ip", "192.168.1.77"},
                                               {"fileCount", 3},
                                               {"parent", QVariant::fromValue(window.contentItem())}}));
    ASSERT_TRUE(page) << component.errorString().toStdString();
    // The old SIGNAL macro is used because the signal is declared in QML with a QVariant argument.
    QSignalSpy answered(page.get(), SIGNAL(answered(QVariant)));
    QMetaObject::invokeMethod(page.get(), "open");
    // Opening a popup is asynchronous, so the test waits until the button exists and is visible.
    ASSERT_TRUE(testing::waitWithEvents([&] { return find(button) && find(button)->isVisible(); }));
    EXPECT_EQ(find("pairingAlias")->property("text").toString(), "Bob <b>laptop</b>")
        << "shown as plain text";
    EXPECT_EQ(find("pairingModel")->property("text").toString(), "ThinkPad");
    EXPECT_EQ(find("pairingAddress")->property("text").toString(), "192.168.1.77");
    EXPECT_NE(find("pairingFiles")->property("text").toString().indexOf("3"), -1);
    QMetaObject::invokeMethod(find(button), "clicked");
    // The answer must already be there right after the click, exactly once.
    ASSERT_EQ(answered.count(), 1) << button;
    EXPECT_EQ(answered.at(0).at(0).toBool(), confirmed) << button;
    page.reset();
  }
  EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
}

}  // namespace
}  // namespace kestrow
