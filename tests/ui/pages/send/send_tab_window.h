#pragma once

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <memory>
#include <string>

#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "core/e2e/kestrow_instance.h"
#include "pages/send/send_tab/send_tab_view_model.h"
#include "shell/app_qml.h"

namespace kestrow::testing {

// The real send tab over an instance's send feature, in a window of the program's size, at the width
// the tab gets beside the rail.
struct SendTabWindow {
  explicit SendTabWindow(e2e::KestrowInstance& instance)
      : vm({.loop = &instance.loop, .navigator = &navigator, .feature = &instance.app->features->send()}) {
    window.resize(1080, 740);
  }

  // Builds and shows the tab, on `parent` when given (a themed frame) or else on the window; the
  // component's error text when it cannot.
  std::string open(QQuickItem* parent = nullptr) {
    QQmlComponent component(&appQml().engine, QUrl("qrc:/kestrow/pages/send/send_tab/SendTab.qml"));
    view.reset(component.createWithInitialProperties(
        {{"vm", QVariant::fromValue(static_cast<QObject*>(&vm))},
         {"parent", QVariant::fromValue(parent ? parent : window.contentItem())}}));
    if (!view) return component.errorString().toStdString();
    tab = qobject_cast<QQuickItem*>(view.get());
    tab->setSize(QSizeF(912, 740));
    window.show();
    return {};
  }

  RouteTable routes;
  Navigator navigator{routes};
  SendTabViewModel vm;
  QQuickWindow window;
  std::unique_ptr<QObject> view;
  QQuickItem* tab = nullptr;
};

}  // namespace kestrow::testing
