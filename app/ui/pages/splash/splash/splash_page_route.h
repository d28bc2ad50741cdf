#pragma once

namespace kestrow {

class RouteTable;

// "/SplashPage": the picture shown while the start routine runs; it needs no view model.
void registerSplashPage(RouteTable& routes);

}  // namespace kestrow
