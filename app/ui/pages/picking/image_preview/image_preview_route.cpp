/*
 * Registers the image pager page; typedViewModel hands the route's ImagePreviewArgs to a new
 * ImagePreviewViewModel each time it opens.
 */
#include "pages/picking/image_preview/image_preview_route.h"

#include "bridge/route_table.h"
#include "bridge/typed_route_args.h"
#include "core/features/history/history_routes.h"
#include "pages/picking/image_preview/image_preview_view_model.h"

namespace kestrow {

void registerImagePreview(RouteTable& routes) {
  routes.addPage(routeName(historyRoutes::imagePreview.id),
                 RouteTable::resource("pages/picking/image_preview/ImagePreview.qml"),
                 typedViewModel(historyRoutes::imagePreview, [](ImagePreviewArgs args) {
                   return std::make_unique<ImagePreviewViewModel>(std::move(args));
                 }));
}

}  // namespace kestrow
