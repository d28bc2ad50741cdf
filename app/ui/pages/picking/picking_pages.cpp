/*
 * Registers the picking views, either from the running program's context or from explicit
 * dependencies.
 */
#include "pages/picking/picking_pages.h"

#include "core/composition/app_features.h"
#include "dialogs/picking/picking_dialogs.h"
#include "pages/picking/apk_picker/apk_picker_page_route.h"
#include "pages/picking/image_preview/image_preview_route.h"

namespace kestrow {

void registerPickingPages(RouteTable& routes, const PageContext& context) {
  PickingRouteDeps deps{.loop = context.loop, .locales = context.locales};
  if (auto* features = context.features) {
    // The picker factory exists only when app features are present; it captures the features
    // pointer, which must outlive the route.
    deps.createAppPicker = [features] { return features->picking().createAppPicker(); };
  }
  registerPickingPages(routes, deps);
}

void registerPickingPages(RouteTable& routes, const PickingRouteDeps& deps) {
  // An empty createAppPicker leaves the app picker page without a core.
  registerApkPickerPage(routes, {.loop = deps.loop, .create = deps.createAppPicker});
  registerImagePreview(routes);
  registerPickingDialogs(routes, deps.locales);
}

}  // namespace kestrow
