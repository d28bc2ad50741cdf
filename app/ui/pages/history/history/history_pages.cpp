#include "pages/history/history/history_pages.h"

#include <QQmlEngine>
#include <QtQml>
#include <memory>
#include <mutex>

#include "bridge/route_table.h"
#include "core/composition/history_feature.h"
#include "core/features/history/history_routes.h"
#include "dialogs/history/history_dialogs.h"
#include "i18n/tr.h"
#include "pages/history/select_record/select_record_page_view_model.h"

namespace kestrow {
namespace {

// The deps of the latest registration, read on the GUI thread only. Never destroyed: Qt objects
// must not go among the static objects at exit.
HistoryPagesDeps& currentDeps() {
  static auto* deps = new HistoryPagesDeps;
  return *deps;
}

// Dates follow the language of the texts.
template <class ViewModel>
void followLanguage(ViewModel& vm, Tr* tr) {
  if (!tr) return;
  vm.setLocale(QLocale(tr->language()));
  QObject::connect(tr, &Tr::changed, &vm, [&vm, tr] { vm.setLocale(QLocale(tr->language())); });
}

std::shared_ptr<HistoryTabFlow> makeFlow(const HistoryPagesDeps& deps) {
  if (!deps.feature || !deps.reveal) return nullptr;
  return deps.feature->createTab(deps.reveal);
}

}  // namespace

QObject* HistoryTabFactory::create(QObject* owner) {
  const auto& deps = currentDeps();
  auto* vm = new HistoryTabViewModel(deps.loop, makeFlow(deps), owner);
  QQmlEngine::setObjectOwnership(vm, QQmlEngine::CppOwnership);
  followLanguage(*vm, deps.tr);
  return vm;
}

void registerHistoryPages(RouteTable& routes, HistoryPagesDeps deps) {
  static std::once_flag registered;
  std::call_once(registered, [] {
    qmlRegisterSingletonType<HistoryTabFactory>(
        "Kestrow.History", 1, 0, "HistoryTabs",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new HistoryTabFactory; });
  });
  currentDeps() = deps;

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
