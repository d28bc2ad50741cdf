#pragma once

#include "pages/page_context.h"

#include <functional>
#include <memory>

#include "core/features/pairing/password_code_vm.h"
#include "core/features/pairing/qr_code_shower.h"
#include "core/features/pairing/scan_result_processor.h"
#include "dialogs/send/share_app_link.h"

namespace kestrow {

class CoreLoop;
class Navigator;
class RouteTable;

// What the pairing pages need from the running app; empty members leave a page without a core (as the
// test that opens every route builds it).
struct PairingPagesDeps {
  CoreLoop* loop = nullptr;
  Navigator* navigator = nullptr;
  std::function<std::shared_ptr<QrCodeShower>(bool isSend)> qrShower;
  std::function<std::shared_ptr<PasswordCodeVm>(PasswordCodeVm::Side side)> passwordCode;
  std::function<std::shared_ptr<ScanResultProcessor>()> scanProcessor;
  // Whether the scan page may open the camera (tests read picture files only).
  bool camera = true;
  // Put on the clipboard by the pages' share links.
  QString downloadPageUrl;

  ShareAppLink shareLink() const { return {navigator, downloadPageUrl}; }
};

// "/SendQrCodePage", "/ReceiveScanCodePage", "/SendPasswordCodePage", "/ReceivePasswordCodePage",
// the code dialog of the message tab and the question before a scanned link opens.
void registerPairingPages(RouteTable& routes, PairingPagesDeps deps);
// The same over the running program: the pages run their flows through the pairing feature.
void registerPairingPages(RouteTable& routes, const PageContext& context);

}  // namespace kestrow
