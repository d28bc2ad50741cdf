#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "core/composition/home_feature.h"
#include "core/features/home/home_tab.h"
#include "core/runtime/core_loop.h"
#include "shell/app_qml.h"
#include "shell/routes.h"

namespace kestrow {
namespace {

// Whether the button is the toolkit's own Button as the style ships it: no component of the
// application's (FlatTextButton, FilledButton...) stands between it and the toolkit's button.
bool theStylesOwnButton(const QObject& button) {
  for (auto* meta = button.metaObject(); meta && QByteArray(meta->className()) != "QQuickButton";
       meta = meta->superClass())
    if (!QByteArray(meta->className()).startsWith("Button_QMLTYPE")) return false;
  return true;
}

// The buttons of `view` (its dialogs' included) that the style draws: raised, a grey box with a
// capitalised label among the application's own buttons, its shadow a layer that the software
// renderer leaves out; flat, a text with the style's label and spacing beside the application's
// text buttons. Named by their object name or their text.
std::vector<std::string> plainButtons(QObject& view) {
  std::vector<std::string> found;
  for (auto* object : view.findChildren<QObject*>()) {
    if (!object->inherits("QQuickButton")) continue;
    auto* background = object->property("background").value<QQuickItem*>();
    if (!background) continue;
    const auto children = background->childItems();
    const bool styles = std::any_of(children.begin(), children.end(), [](QQuickItem* child) {
      return QByteArray(child->metaObject()->className()).contains("Ripple");
    });
    if (!styles) continue;
    const bool text = !object->property("text").toString().trimmed().isEmpty();
    if (object->property("flat").toBool() && !(text && theStylesOwnButton(*object))) continue;
    const auto name = object->objectName();
    found.push_back((name.isEmpty() ? object->property("text").toString() : name).toStdString());
  }
  return found;
}

// The app's own route table, over real controllers on a running core loop.
class AppRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop.start();
    home = std::make_unique<HomeFeature>(loop);
    // As the program's root view has it: views reach the navigator by this name.
    qml.engine.rootContext()->setContextProperty("navigator", &navigator);
    registerAppPages(routes, {.loop = &loop, .navigator = &navigator, .tr = &qml.tr, .home = home.get()});
    window.resize(1080, 740);
    qml.warnings.clear();
  }

  void TearDown() override { loop.stop(); }

  // Creates the route's view as the root view would, with a view model from the route's own factory.
  void expectOpensCleanly(const QString& id, const RouteTable::Route& route) {
    SCOPED_TRACE(id.toStdString());
    std::unique_ptr<QObject> vm = route.viewModel ? route.viewModel({}) : nullptr;
    QVariantMap properties{{"parent", QVariant::fromValue(window.contentItem())}};
    if (vm) properties.insert("vm", QVariant::fromValue(vm.get()));
    QQmlComponent component(&qml.engine, route.qml);
    std::unique_ptr<QObject> view(component.createWithInitialProperties(properties));
    ASSERT_TRUE(view) << component.errorString().toStdString();
    EXPECT_TRUE(component.errors().isEmpty()) << component.errorString().toStdString();
    if (vm) {
      EXPECT_EQ(view->property("vm").value<QObject*>(), vm.get());
    }
    if (view->metaObject()->indexOfMethod("open()") >= 0) QMetaObject::invokeMethod(view.get(), "open");
    QCoreApplication::processEvents();
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
    for (const auto& button : plainButtons(*view)) ADD_FAILURE() << "a plain toolkit button: " << button;
    qml.warnings.clear();
    view.reset();
  }

  AppQml& qml = appQml();
  CoreLoop loop;
  std::unique_ptr<HomeFeature> home;
  RouteTable routes;
  Navigator navigator{routes};
  QQuickWindow window;
};

TEST_F(AppRoutesTest, every_page_and_dialog_opens_without_qml_errors_or_plain_toolkit_buttons) {
  ASSERT_TRUE(routes.pageIds().contains("/HomePage"));
  ASSERT_TRUE(routes.dialogIds().contains("AgreementDialog"));
  for (const auto& id : routes.pageIds()) expectOpensCleanly(id, *routes.page(id));
  for (const auto& id : routes.dialogIds()) expectOpensCleanly(id, *routes.dialog(id));
}

// The home page shows each tab through the navigator: every tab with a view is a page of its own.
TEST_F(AppRoutesTest, every_home_tab_view_is_a_registered_page) {
  int views = 0;
  for (const auto& info : homeTabs()) {
    if (!info.route) continue;
    ++views;
    EXPECT_TRUE(routes.pageIds().contains(QString::fromStdString(info.route->str()))) << info.route->str();
  }
  EXPECT_EQ(views, 4);
}

TEST_F(AppRoutesTest, a_route_registered_twice_is_refused) {
  EXPECT_THROW(routes.addPage("/HomePage", RouteTable::resource("pages/splash/splash/SplashPage.qml")),
               std::logic_error);
  EXPECT_THROW(
      routes.addDialog("AgreementDialog", RouteTable::resource("dialogs/splash/AgreementDialog.qml")),
      std::logic_error);
}

}  // namespace
}  // namespace kestrow
