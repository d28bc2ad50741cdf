/*
 * Registers the history tab and the record picker as routes, each building its view model from the
 * dependencies taken from the page context when the route opens. Both get a history flow only when
 * the context has both the history feature and a reveal port; otherwise they are built without
 * one. The history dialogs are registered along with them.
 */
#include "pages/history/history/history_pages.h"

#include <memory>

#include "bridge/route_table.h"
#include "core/composition/app_features.h"
#include "core/composition/history_feature.h"
#include "core/features/history/history_routes.h"
#include "core/features/home/home_routes.h"
#include "dialogs/history/history_dialogs.h"
#include "i18n/tr.h"
#include "pages/history/history/history_tab_view_model.h"
#include "pages/history/select_record/select_record_page_view_model.h"

namespace kestrow {
namespace {

// Dates follow the language of the texts.
template <class ViewModel>
void followLanguage(ViewModel& vm, Tr* tr) {
  // Without texts the view model keeps its default locale.
  if (!tr) return;
  vm.setLocale(QLocale(tr->language()));
  // The view model is the connection's context, so the connection ends when it is destroyed; tr
  // must outlive it.
  QObject::connect(tr, &Tr::changed, &vm, [&vm, tr] { vm.setLocale(QLocale(tr->language())); });
}

std::shared_ptr<HistoryTabFlow> makeFlow(const HistoryPagesDeps& deps) {
  // A missing feature or reveal port yields no flow, which the view models treat as running
  // without a core.
  if (!deps.feature || !deps.reveal) return nullptr;
  return deps.feature->createTab(deps.reveal);
}

}  // namespace

HistoryPagesDeps historyPagesDeps(const PageContext& context) {
  // features is checked before its history() is taken.
  return HistoryPagesDeps{.loop = context.loop,
                          .feature = context.features ? &context.features->history() : nullptr,
                          .reveal = context.reveal,
                          .tr = context.tr};
}

void registerHistoryPages(RouteTable& routes, const PageContext& context) {
  const auto deps = historyPagesDeps(context);
  const auto tab = homeRoutes::historyTab.name();
  routes.addPage(QString::fromUtf8(tab.data(), static_cast<qsizetype>(tab.size())),
                 RouteTable::resource("pages/history/history/HistoryTab.qml"),
                 [deps](const QVariantMap&) -> std::unique_ptr<QObject> {
                   auto vm = std::make_unique<HistoryTabViewModel>(deps.loop, makeFlow(deps));
                   followLanguage(*vm, deps.tr);
                   return vm;
                 });
  const auto picker = historyRoutes::selectRecordPage.name();
  routes.addPage(QString::fromUtf8(picker.data(), static_cast<qsizetype>(picker.size())),
                 RouteTable::resource("pages/history/select_record/SelectRecordPage.qml"),
                 [deps](const QVariantMap&) -> std::unique_ptr<QObject> {
                   auto vm = std::make_unique<SelectRecordPageViewModel>(
                       deps.loop, makeFlow(deps),
                       deps.feature ? deps.feature->createRecordPicker() : nullptr);
                   followLanguage(*vm, deps.tr);
                   return vm;
                 });
  registerHistoryDialogs(routes);
}

}  // namespace kestrow
