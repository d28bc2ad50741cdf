/*
 * The update button's handler checks the notice's address before passing it to the injected
 * opener.
 */
#include "dialogs/update/update_tip_dialog_vm.h"

#include "core/maker/download_apk_helper.h"
#include "core/maker/update_notice.h"
#include "core/runtime/logger.h"

namespace kestrow {

UpdateTipDialogVm::~UpdateTipDialogVm() {
  DownloadApkHelper::instance();
}

void UpdateTipDialogVm::openUpdatePage() {
  // An address UpdateNotice rejects is only logged, and an empty opener also leaves the click
  // without effect.
  if (!UpdateNotice::isOpenable(_notice.downloadUrl.toStdString())) {
    Logger::named("UpdateTipDialog")
        .warning("Not a web address, not opened: " + _notice.downloadUrl.toStdString());
    return;
  }
  if (_openUrl) _openUrl(_notice.downloadUrl);
}

}  // namespace kestrow
