#pragma once

namespace kestrow {

class RouteTable;

// "/ImagePreview": the full-window pager through image files ({"images": [{path, name}], "initialIndex"}).
void registerImagePreview(RouteTable& routes);

}  // namespace kestrow
