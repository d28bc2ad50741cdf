/*
 * Registers the message tab page and the two chat dialogs. The message tab's factory builds its
 * view model from a chat flow, text lookups over the optional Tr, the send-tab selection with
 * devices turned off, and a clock. It then wires the view model to language changes and to the
 * navigator's stack, so the model knows when another page covers home. The report dialog gets only
 * a callback that shows a translated toast.
 */
#include "pages/chat/msg_tab/chat_pages.h"

#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "core/composition/app_features.h"
#include "core/composition/chat_feature.h"
#include "core/features/chat/chat_routes.h"
#include "core/features/home/home_routes.h"
#include "dialogs/chat/report_dialog_view_model.h"
#include "i18n/tr.h"
#include "pages/chat/msg_tab/msg_tab_view_model.h"
#include "pages/send/send_tab/send_tab_route.h"

namespace kestrow {
namespace {

QString idOf(const RouteId& route) {
  // Builds the QString from the view's data and size, so the name need not be null-terminated.
  return QString::fromUtf8(route.name().data(), static_cast<qsizetype>(route.name().size()));
}

}  // namespace

ChatPagesDeps chatPagesDeps(const PageContext& context) {
  auto selection = sendTabRouteDeps(context);
  // The chat pages reuse the send tab's dependencies, but without device selection.
  selection.devices = false;
  return ChatPagesDeps{.loop = context.loop,
                       .feature = context.features ? &context.features->chat() : nullptr,
                       .reveal = context.reveal,
                       .tr = context.tr,
                       .navigator = context.navigator,
                       .selection = std::move(selection)};
}

void registerChatPages(RouteTable& routes, const PageContext& context) {
  const auto deps = chatPagesDeps(context);
  routes.addPage(idOf(homeRoutes::msgTab), RouteTable::resource("pages/chat/msg_tab/MsgTab.qml"),
                 [deps, clock = context.clock](const QVariantMap&) -> std::unique_ptr<QObject> {
                   Tr* tr = deps.tr;
                   // Without a Tr each lookup returns its key unchanged; for example,
                   // "supplement.msg_no_data" is shown as that text.
                   auto texts = [tr](const char* key) {
                     return tr ? tr->text(QString::fromUtf8(key)) : QString::fromUtf8(key);
                   };
                   auto source = [tr](std::string_view key) {
                     const QString k = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
                     return (tr ? tr->text(k) : k).toStdString();
                   };
                   std::shared_ptr<MsgTabFlow> flow;
                   // A flow is created only when both a feature and a reveal are present;
                   // otherwise the view model gets a null flow.
                   if (deps.feature && deps.reveal) flow = deps.feature->createTab(deps.reveal);
                   auto vm =
                       std::make_unique<MsgTabViewModel>(deps.loop, std::move(flow), texts, source,
                                                         deps.selection, clock ? *clock : Clock::system());
                   // The view model is the connection's context, so the connection ends when the
                   // view model is destroyed.
                   if (tr) QObject::connect(tr, &Tr::changed, vm.get(), &MsgTabViewModel::refreshTexts);
                   // A page pushed over the home page hides the tab, even one in the layer above a dialog.
                   if (Navigator* navigator = deps.navigator) {
                     auto follow = [model = vm.get(), navigator, home = idOf(homeRoutes::homePage)] {
                       model->setCovered(navigator->topRouteName() != home);
                     };
                     QObject::connect(navigator, &Navigator::stackChanged, vm.get(), follow);
                     // Called once now, so the covered state is set before the first stack change.
                     follow();
                   }
                   return vm;
                 });
  // This dialog is registered without a view-model factory.
  routes.addDialog(idOf(chatRoutes::delMsgRecordDialog),
                   RouteTable::resource("dialogs/chat/DelMsgRecordDialog.qml"));
  routes.addDialog(idOf(chatRoutes::reportDialog), RouteTable::resource("dialogs/chat/ReportDialog.qml"),
                   [deps](const QVariantMap&) -> std::unique_ptr<QObject> {
                     Navigator* navigator = deps.navigator;
                     Tr* tr = deps.tr;
                     return std::make_unique<ReportDialogViewModel>([navigator, tr](const char* key) {
                       // With no navigator the toast is dropped.
                       if (!navigator) return;
                       navigator->toast(tr ? tr->text(QString::fromUtf8(key)) : QString::fromUtf8(key));
                     });
                   });
}

}  // namespace kestrow
