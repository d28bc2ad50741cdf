#include "pages/home/home/home_page_route.h"

#include "bridge/route_table.h"
#include "i18n/tr.h"

namespace kestrow {

void registerHomePage(RouteTable& routes, HomePageDeps deps) {
  routes.addPage("/HomePage", RouteTable::resource("pages/home/home/HomePage.qml"),
                 [deps = std::move(deps)](const QVariantMap&) -> std::unique_ptr<QObject> {
                   auto* tr = &deps.tr;
                   auto vm = std::make_unique<HomePageViewModel>(
                       deps.loop, deps.controller, deps.navigator,
                       [tr](const char* key) { return tr->text(QString::fromUtf8(key)); }, deps.hooks,
                       deps.clock);
                   QObject::connect(tr, &Tr::changed, vm.get(), &HomePageViewModel::refreshTexts);
                   if (deps.chats) {
                     auto* mirror = new StateMirror<ChatListState>(deps.loop, *deps.chats, vm.get());
                     auto* model = vm.get();
                     auto apply = [model, mirror] { model->setUnread(mirror->state()->allUnread); };
                     QObject::connect(mirror, &StateMirrorBase::changed, model, apply);
                     apply();
                   }
                   return vm;
                 });
}

}  // namespace kestrow
