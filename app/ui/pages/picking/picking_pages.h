#pragma once

#include "pages/page_context.h"

#include <functional>
#include <memory>

namespace kestrow {

class AppPickerVm;
class CoreLoop;
class LocaleSettings;
class RouteTable;

// What the picking views need from the running app; empty members leave views without a core (as the
// test that opens every route builds them).
struct PickingRouteDeps {
  CoreLoop* loop = nullptr;
  LocaleSettings* locales = nullptr;
  std::function<std::shared_ptr<AppPickerVm>()> createAppPicker;
};

// The app picker page, the image pager, and the message input and file information dialogs.
void registerPickingPages(RouteTable& routes, const PickingRouteDeps& deps);
// The same over the running program.
void registerPickingPages(RouteTable& routes, const PageContext& context);

}  // namespace kestrow
