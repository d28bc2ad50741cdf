#include "pages/picking/image_preview/image_preview_route.h"

#include "bridge/route_table.h"
#include "core/features/picking/picking_routes.h"
#include "pages/picking/image_preview/image_preview_view_model.h"

namespace kestrow {

void registerImagePreview(RouteTable& routes) {
  const auto name = pickingRoutes::imagePreview.name();
  routes.addPage(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                 RouteTable::resource("pages/picking/image_preview/ImagePreview.qml"),
                 [](const QVariantMap& args) -> std::unique_ptr<QObject> {
                   return std::make_unique<ImagePreviewViewModel>(args);
                 });
}

}  // namespace kestrow
