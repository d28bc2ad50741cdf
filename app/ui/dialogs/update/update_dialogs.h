#pragma once

#include <QString>
#include <functional>

namespace kestrow {

class RouteTable;

// The update notice. `openUrl` hands an address to the desktop's browser.
void registerUpdateDialogs(RouteTable& routes, std::function<void(const QString& url)> openUrl);

}  // namespace kestrow
