#include "core/features/webshare/web_share_flow.h"

#include "core/features/webshare/web_share_routes.h"

namespace kestrow {

bool WebShareFlow::open(const std::vector<CrossFile>& selection) {
  if (selection.empty()) {
    _ui.showDialog("NoFilesDialog", nlohmann::json::object(), [](const nlohmann::json&) {});
    return false;
  }
  // The page reads the selection itself when it opens, so it shares exactly what was chosen then.
  _ui.pushPage(webShareRoutes::webSendPage);
  return true;
}

}  // namespace kestrow
