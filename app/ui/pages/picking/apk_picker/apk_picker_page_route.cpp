/*
 * Registers the app picker page under its picking route name, with a factory that builds a fresh
 * view model each time the page opens.
 */
#include "pages/picking/apk_picker/apk_picker_page_route.h"

#include "bridge/route_table.h"
#include "core/features/picking/picking_routes.h"
#include "pages/picking/apk_picker/apk_picker_page_view_model.h"

namespace kestrow {

void registerApkPickerPage(RouteTable& routes, ApkPickerPageRouteDeps deps) {
  const auto name = pickingRoutes::apkPickerPage.name();
  // The route name is converted from its UTF-8 bytes with an explicit length, so it need not end
  // in a NUL.
  routes.addPage(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                 RouteTable::resource("pages/picking/apk_picker/ApkPickerPage.qml"),
                 [deps = std::move(deps)](const QVariantMap&) -> std::unique_ptr<QObject> {
                   // An empty create function yields a null core view model, which leaves the page
                   // without a core.
                   return std::make_unique<ApkPickerPageViewModel>(deps.loop,
                                                                   deps.create ? deps.create() : nullptr);
                 });
}

}  // namespace kestrow
