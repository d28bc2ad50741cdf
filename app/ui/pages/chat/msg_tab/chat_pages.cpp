#include "pages/chat/msg_tab/chat_pages.h"

#include <QQmlEngine>
#include <QtQml>
#include <mutex>

#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "core/composition/chat_feature.h"
#include "core/features/chat/chat_routes.h"
#include "dialogs/chat/report_dialog_view_model.h"
#include "i18n/tr.h"
#include "pages/chat/msg_tab/msg_tab_view_model.h"

namespace kestrow {
namespace {

// The deps of the latest registration, read on the GUI thread only. Never destroyed: Qt objects
// must not go among the static objects at exit.
ChatPagesDeps& currentDeps() {
  static auto* deps = new ChatPagesDeps;
  return *deps;
}

QString idOf(const RouteId& route) {
  return QString::fromUtf8(route.name().data(), static_cast<qsizetype>(route.name().size()));
}

}  // namespace

QObject* MsgTabFactory::create(QObject* owner) {
  const auto& deps = currentDeps();
  Tr* tr = deps.tr;
  auto texts = [tr](const char* key) {
    return tr ? tr->text(QString::fromUtf8(key)) : QString::fromUtf8(key);
  };
  auto source = [tr](std::string_view key) {
    const QString k = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    return (tr ? tr->text(k) : k).toStdString();
  };
  std::shared_ptr<MsgTabFlow> flow;
  if (deps.feature && deps.reveal) flow = deps.feature->createTab(deps.reveal);
  auto* vm = new MsgTabViewModel(deps.loop, std::move(flow), texts, source, Clock::system(), owner);
  QQmlEngine::setObjectOwnership(vm, QQmlEngine::CppOwnership);
  if (tr) QObject::connect(tr, &Tr::changed, vm, &MsgTabViewModel::refreshTexts);
  return vm;
}

void registerChatPages(RouteTable& routes, ChatPagesDeps deps) {
  static std::once_flag registered;
  std::call_once(registered, [] {
    qmlRegisterSingletonType<MsgTabFactory>(
        "Kestrow.Chat", 1, 0, "MsgTabs",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new MsgTabFactory; });
  });
  currentDeps() = deps;
  routes.addDialog(idOf(chatRoutes::delMsgRecordDialog),
                   RouteTable::resource("dialogs/chat/DelMsgRecordDialog.qml"));
  routes.addDialog(idOf(chatRoutes::reportDialog), RouteTable::resource("dialogs/chat/ReportDialog.qml"),
                   [deps](const QVariantMap&) -> std::unique_ptr<QObject> {
                     Navigator* navigator = deps.navigator;
                     Tr* tr = deps.tr;
                     return std::make_unique<ReportDialogViewModel>([navigator, tr](const char* key) {
                       if (!navigator) return;
                       navigator->toast(tr ? tr->text(QString::fromUtf8(key)) : QString::fromUtf8(key));
                     });
                   });
}

}  // namespace kestrow
