/*
 * Registers the home page route. Its factory builds a HomePageViewModel from the page context each
 * time the page opens. It ties the translator's changes to the page's texts and, when a core is
 * present, the chat list state to the unread badge.
 */
#include "pages/home/home/home_page_route.h"

#include "bridge/route_table.h"
#include "bridge/state_mirror.h"
#include "core/composition/app_features.h"
#include "core/composition/home_feature.h"
#include "core/features/chat/chat_controller.h"
#include "core/features/home/home_routes.h"
#include "core/runtime/event_bus_util.h"
#include "i18n/tr.h"
#include "pages/home/home/home_page_view_model.h"

namespace kestrow {

void registerHomePages(RouteTable& routes, const PageContext& context) {
  const auto id = homeRoutes::homePage.name();
  routes.addPage(
      QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())),
      RouteTable::resource("pages/home/home/HomePage.qml"),
      [context](const QVariantMap&) -> std::unique_ptr<QObject> {
        auto* tr = context.tr;
        auto hooks = context.homeHooks;
        // A caller-given scrollToUnread wins; otherwise, with an event bus, tapping the message
        // tab again fires the scrollToUnread event on it.
        if (context.events && !hooks.scrollToUnread) {
          hooks.scrollToUnread = [bus = context.events] { bus->fire(AnyEvent{events::scrollToUnread, {}}); };
        }
        auto vm = std::make_unique<HomePageViewModel>(
            *context.loop, context.home->controller(), *context.navigator,
            [tr](const char* key) { return tr->text(QString::fromUtf8(key)); }, std::move(hooks),
            *context.clock);
        QObject::connect(tr, &Tr::changed, vm.get(), &HomePageViewModel::refreshTexts);
        // The unread badge of the message tab follows the chats.
        if (context.features) {
          // The mirror is parented to the view model, so it goes away with the page.
          auto* mirror = new StateMirror<ChatListState>(*context.loop, context.features->chats(), vm.get());
          auto* model = vm.get();
          auto apply = [model, mirror] { model->setUnread(mirror->state()->allUnread); };
          QObject::connect(mirror, &StateMirrorBase::changed, model, apply);
          // Called once directly so the badge shows the current count before the first change
          // arrives.
          apply();
        }
        return vm;
      });
}

}  // namespace kestrow
