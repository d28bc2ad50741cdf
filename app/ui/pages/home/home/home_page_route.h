#pragma once

#include "core/features/chat/chat_controller.h"
#include "core/runtime/clock.h"
#include "pages/home/home/home_page_view_model.h"

namespace kestrow {

class CoreLoop;
class Navigator;
class RouteTable;
class Tr;

// What the home page's view model needs from the running app; built once by the entry routine and
// copied into the route, so everything named here must outlive the navigator.
struct HomePageDeps {
  CoreLoop& loop;
  HomePageController& controller;
  Navigator& navigator;
  Tr& tr;
  HomePageViewModel::Hooks hooks;
  // The unread badge of the chat tab follows it; none leaves the badge off.
  ChatController* chats = nullptr;
  const Clock& clock = Clock::system();
};

// "/HomePage": the rail and the tabs.
void registerHomePage(RouteTable& routes, HomePageDeps deps);

}  // namespace kestrow
