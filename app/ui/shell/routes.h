#pragma once

#include "pages/home/home/home_page_route.h"
#include "pages/transfer/transfer_pages.h"
#include "pages/webshare/web_share/web_share_page_route.h"

namespace kestrow {

class RouteTable;

// What the views' view models need, built once by the entry routine: one member per page that has
// needs of its own.
struct RouteDeps {
  HomePageDeps home;
  WebSharePageRouteDeps webShare = {};
  TransferPageDeps transfer = {};
};

// Every page and dialog of the app, one line each. The entry routine and the test that opens every
// route both call this, so a view added here is checked too.
void registerRoutes(RouteTable& routes, const RouteDeps& deps);

}  // namespace kestrow
