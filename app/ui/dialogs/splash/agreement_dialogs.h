#pragma once

namespace kestrow {

class RouteTable;

// The consent dialogs the start routine awaits before anything starts; their answers are all they
// carry, so they need no view model.
void registerAgreementDialogs(RouteTable& routes);

}  // namespace kestrow
