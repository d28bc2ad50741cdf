#pragma once

#include <gtest/gtest.h>

#include <QtQuickTest/quicktest.h>
#include <QApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <memory>

#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "core/e2e/kestrow_instance.h"
#include "core/features/transfer/keep_awake.h"
#include "core/runtime/event_bus_util.h"
#include "pages/transfer/transfer_pages.h"
#include "shell/app_qml.h"
#include "support/quick_items.h"

namespace kestrow::testing {

class FakeKeepAwake final : public KeepAwake {
 public:
  void enable() override {
    ++enables;
    held = true;
  }
  void disable() override { held = false; }
  int enables = 0;
  bool held = false;
};

// A real Kestrow core (the app's builders, its server on 127.0.0.1) under the real transfer screens:
// the page's QML over a view model built on the core's notifiers, in an offscreen window.
class TransferScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qml.engine.rootContext()->setContextProperty("navigator", &navigator);
    deps = appDeps(core);
    registerTransferPages(routes, deps);
    window.resize(1080, 740);
    window.show();
    qml.warnings.clear();
  }

  void TearDown() override {
    view.reset();
    vm.reset();
  }

  TransferPageDeps appDeps(e2e::KestrowInstance& instance) {
    return TransferPageDeps{.loop = &instance.loop,
                            .navigator = &navigator,
                            .transfer = &instance.app->transfer(),
                            .server = instance.server,
                            .settings = instance.settings,
                            .favorites = instance.favorites,
                            .localIps = &instance.app->features->network().localIps(),
                            .ownDevice = &instance.app->features->network().ownDevice(),
                            .tabs = &instance.app->home->controller(),
                            .keepAwake = &keepAwake,
                            // The bus the instance's core tells the screens on.
                            .events = &EventBusUtil::getInstance(),
                            .clock = &clock};
  }

  // Loads the QML with this view model, as the navigator would.
  QQuickItem* load(const char* file, QObject* model, QVariantMap extra = {}) {
    extra.insert("vm", QVariant::fromValue(model));
    extra.insert("parent", QVariant::fromValue(pageParent ? pageParent : window.contentItem()));
    QQmlComponent component(&qml.engine, RouteTable::resource(file));
    view.reset(component.createWithInitialProperties(extra));
    EXPECT_TRUE(view) << component.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(view.get());
    if (item) item->setSize(QSizeF(1080, 740));
    if (view && view->metaObject()->indexOfMethod("open()") >= 0)
      QMetaObject::invokeMethod(view.get(), "open");
    settle();
    return item;
  }

  // Lets what was asked of the core reach the screen, without a fixed wait: the core loop runs what it
  // was handed, the GUI thread takes the snapshots it published, and again for what that posted in
  // turn (an operation, its state, the view model's answer); then the window lays out what changed.
  // Work that waits on something outside (a peer, a file read, a timer) is waited for by its own
  // condition.
  void settle() {
    for (int round = 0; round < 3; ++round) {
      core.loop.callSync([] {});
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
    EXPECT_TRUE(QQuickTest::qWaitForPolish(&window)) << "the window's layout never settled";
  }

  QQuickItem* findAnywhere(const char* name) const {
    if (auto* found = testing::findItem(window.contentItem(), name)) return found;
    // Popups live on the window's overlay.
    for (auto* child : window.contentItem()->parentItem()->childItems()) {
      if (auto* found = testing::findItem(child, name)) return found;
    }
    return nullptr;
  }
  std::string textOf(const char* name) const {
    auto* item = findAnywhere(name);
    return item ? item->property("text").toString().toStdString() : "<missing " + std::string(name) + ">";
  }
  void click(const char* name) {
    auto* item = findAnywhere(name);
    ASSERT_NE(item, nullptr) << name;
    ASSERT_TRUE(item->isVisible()) << name;
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    settle();
  }

  // First: everything below needs the application object.
  bool _application = (ensureGuiApplication(), true);
  AppQml& qml = appQml();
  e2e::KestrowInstance core{"Desk", 0};
  FakeClock clock;
  FakeKeepAwake keepAwake;
  RouteTable routes;
  Navigator navigator{routes};
  TransferPageDeps deps;
  QQuickWindow window;
  std::unique_ptr<QObject> vm;
  std::unique_ptr<QObject> view;
  // Where load() puts the page; the window's content when none.
  QQuickItem* pageParent = nullptr;
};

}  // namespace kestrow::testing
