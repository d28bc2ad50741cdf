/*
 * Binds the update notice's dialog name to its QML page and to a factory that builds the view
 * model from the navigator's argument map.
 */
#include "dialogs/update/update_dialogs.h"

#include "bridge/route_table.h"
#include "core/maker/update_notice.h"
#include "dialogs/update/update_tip_dialog_vm.h"

namespace kestrow {

void registerUpdateDialogs(RouteTable& routes, std::function<void(const QString& url)> openUrl) {
  routes.addDialog(QString::fromUtf8(UpdateNotice::dialog),
                   RouteTable::resource("dialogs/update/UpdateTipDialog.qml"),
                   [openUrl](const QVariantMap& args) -> std::unique_ptr<QObject> {
                     // Missing keys read as an empty string or false; openUrl is copied into each
                     // view model built.
                     return std::make_unique<UpdateTipDialogVm>(
                         UpdateTipDialogVm::Notice{.content = args.value("content").toString(),
                                                   .forced = args.value("forced").toBool(),
                                                   .downloadUrl = args.value("downloadUrl").toString()},
                         openUrl);
                   });
}

}  // namespace kestrow
