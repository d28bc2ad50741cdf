#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "shell/app_qml.h"

namespace kestrow {
namespace {

// The app's real root view with its own navigator, over the test's routes.
struct Root {
  Navigator navigator;
  QObject watchers;
  QQmlContext context;
  std::unique_ptr<QQuickWindow> window;
  QQuickItem* stack = nullptr;

  explicit Root(const RouteTable& routes) : navigator(routes), context(appQml().engine.rootContext()) {
    context.setContextProperty("navigator", &navigator);
    context.setContextProperty("watchers", &watchers);
    QQmlComponent component(&appQml().engine, QUrl("qrc:/kestrow/shell/Main.qml"));
    window.reset(qobject_cast<QQuickWindow*>(component.create(&context)));
    if (!window) ADD_FAILURE() << component.errorString().toStdString();
    if (!window) return;
    window->show();
    stack = findItem(window->contentItem(), "pageStack");
  }

  static QQuickItem* findItem(QQuickItem* item, const char* name) {
    if (item->objectName() == QLatin1String(name)) return item;
    for (auto* child : item->childItems()) {
      if (auto* found = findItem(child, name)) return found;
    }
    return nullptr;
  }

  QQuickItem* currentPage() const { return stack->property("currentItem").value<QQuickItem*>(); }

  // Transitions done and their pages deleted.
  void settle() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return !stack->property("busy").toBool(); }, 5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
};

// Pages and a dialog that only hold their view model; every view model made is named after its route
// and watched.
class NavigatorViewModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    const auto page = write("Probe.qml", "import QtQuick\nItem { required property QtObject vm }\n");
    const auto dialog = write("ProbeDialog.qml",
                              "import QtQuick\nimport QtQuick.Controls\n"
                              "Dialog { signal answered(var answer); required property QtObject vm }\n");
    for (const char* id : {"/A", "/B", "/C", "/D"}) routes.addPage(id, page, factory(id));
    routes.addPage("/Missing", QUrl::fromLocalFile(dir.filePath("Missing.qml")), factory("/Missing"));
    routes.addDialog("ProbeDialog", dialog, factory("ProbeDialog"));
    qml.warnings.clear();
    root = std::make_unique<Root>(routes);
    ASSERT_NE(root->stack, nullptr);
  }

  void TearDown() override {
    root.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
    qml.warnings.clear();
  }

  QUrl write(const QString& name, const QByteArray& text) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return QUrl::fromLocalFile(file.fileName());
  }

  RouteTable::ViewModelFactory factory(const QString& id) {
    return [this, id](const QVariantMap&) {
      auto vm = std::make_unique<QObject>();
      vm->setObjectName(id);
      made.emplace_back(vm.get());
      return vm;
    };
  }

  QObject* viewModelOf(const QString& id) const {
    for (const auto& vm : made) {
      if (vm && vm->objectName() == id) return vm;
    }
    return nullptr;
  }

  AppQml& qml = appQml();
  QTemporaryDir dir;
  RouteTable routes;
  std::vector<QPointer<QObject>> made;
  std::unique_ptr<Root> root;
};

TEST_F(NavigatorViewModelTest, each_opened_page_gets_its_own_view_model) {
  root->navigator.push("/A");
  root->navigator.push("/B");
  root->navigator.push("/B");
  root->settle();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_NE(made[1], made[2]);
  EXPECT_EQ(root->currentPage()->property("vm").value<QObject*>(), made[2]);
  EXPECT_EQ(made[2]->parent(), root->currentPage()) << "the page owns its view model";
}

TEST_F(NavigatorViewModelTest, a_page_that_leaves_takes_its_view_model_along_and_the_others_stay) {
  struct Case {
    const char* how;
    std::function<void(Navigator&)> leave;
    QStringList gone;
    QStringList kept;
    QString top;
  };
  const Case cases[] = {
      {"pop", [](Navigator& n) { n.pop(); }, {"/C"}, {"/A", "/B"}, "/B"},
      {"replace", [](Navigator& n) { n.replace("/D"); }, {"/C"}, {"/A", "/B", "/D"}, "/D"},
      {"popUntil", [](Navigator& n) { n.popUntil("/A"); }, {"/B", "/C"}, {"/A"}, "/A"},
      {"closePage", [](Navigator& n) { n.closePage("/B"); }, {"/B"}, {"/A", "/C"}, "/C"},
      {"closePageOf below",
       [this](Navigator& n) { n.closePageOf(viewModelOf("/B")); },
       {"/B"},
       {"/A", "/C"},
       "/C"},
      {"closePageOf on top",
       [this](Navigator& n) { n.closePageOf(viewModelOf("/C")); },
       {"/C"},
       {"/A", "/B"},
       "/B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    root.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    made.clear();
    root = std::make_unique<Root>(routes);
    auto& navigator = root->navigator;
    for (const char* id : {"/A", "/B", "/C"}) navigator.push(id);
    root->settle();
    std::vector<QPointer<QObject>> gone;
    for (const auto& id : c.gone) gone.emplace_back(viewModelOf(id));

    c.leave(navigator);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(gone.begin(), gone.end(), [](const auto& vm) { return vm.isNull(); }); },
        5000));
    root->settle();
    for (const auto& id : c.kept) EXPECT_NE(viewModelOf(id), nullptr) << id.toStdString();
    EXPECT_EQ(navigator.topRouteName(), c.top);
    ASSERT_NE(root->currentPage(), nullptr);
    EXPECT_EQ(root->currentPage()->property("vm").value<QObject*>(), viewModelOf(c.top));
    EXPECT_EQ(root->stack->property("depth").toInt(), navigator.depth());
  }
}

TEST_F(NavigatorViewModelTest, an_answered_dialog_takes_its_view_model_along) {
  QVariant answer;
  root->navigator.showDialog("ProbeDialog", {}, [&](const QVariant& a) { answer = a; });
  ASSERT_EQ(made.size(), 1u);
  QPointer<QObject> vm = made[0];
  auto* dialog = vm->parent();
  ASSERT_NE(dialog, nullptr) << "the dialog owns its view model";
  EXPECT_EQ(dialog->property("vm").value<QObject*>(), vm.data());

  QMetaObject::invokeMethod(dialog, "answered", Q_ARG(QVariant, QVariant(true)));
  EXPECT_EQ(answer, QVariant(true));
  EXPECT_TRUE(QTest::qWaitFor([&] { return vm.isNull(); }, 5000));
}

TEST_F(NavigatorViewModelTest, a_page_that_failed_to_load_does_not_keep_its_view_model) {
  root->navigator.push("/A");
  root->navigator.push("/Missing");
  root->settle();
  QPointer<QObject> vm = viewModelOf("/Missing");
  ASSERT_NE(vm, nullptr);
  EXPECT_EQ(vm->parent(), nullptr);
  root->navigator.pop();
  EXPECT_TRUE(vm.isNull());
  qml.warnings.clear();  // the missing file's own
}

}  // namespace
}  // namespace kestrow
