#pragma once

#include <functional>
#include <memory>

namespace kestrow {

class AppPickerVm;
class CoreLoop;
class RouteTable;

// What the app picker page needs from the running app; empty members leave a page without a core.
struct ApkPickerPageRouteDeps {
  CoreLoop* loop = nullptr;
  // A new page's flow, starting from the initial filter.
  std::function<std::shared_ptr<AppPickerVm>()> create;
};

// "/ApkPickerPage": an installed application to send.
void registerApkPickerPage(RouteTable& routes, ApkPickerPageRouteDeps deps);

}  // namespace kestrow
