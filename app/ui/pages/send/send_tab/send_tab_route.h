#pragma once

#include <QObject>

#include "pages/send/send_tab/send_tab_view_model.h"

namespace kestrow {

class RouteTable;

using SendTabRouteDeps = SendTabViewModel::Deps;

// Gives a view that is not opened by the navigator (the send tab inside the home page) its view
// model: QML calls `SendTabViews.create(owner)`, and the view model goes with its owner.
class SendTabViews : public QObject {
  Q_OBJECT
 public:
  SendTabViews() = default;
  void setDeps(SendTabRouteDeps deps) { _deps = std::move(deps); }
  Q_INVOKABLE QObject* create(QObject* owner);

 private:
  SendTabRouteDeps _deps;
};

// "SendTab" (the tab's view, as the home page shows it) and "/SelectedFilesPage".
void registerSendTab(RouteTable& routes, SendTabRouteDeps deps);

// The home page's entry for the send tab.
inline constexpr const char* sendTabUrl = "qrc:/kestrow/pages/send/send_tab/SendTabHost.qml";

}  // namespace kestrow
