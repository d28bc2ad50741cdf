/*
 * Qt face of QrCodeShower: PairingFlowLink mirrors the shower's state into changed signals,
 * reports a pairing through paired, and posts refresh and restart to the shower on the core loop.
 */
#include "pages/pairing/send_qr_code/qr_code_view_model.h"

namespace kestrow {

QrCodeViewModel::QrCodeViewModel(CoreLoop* loop, std::shared_ptr<QrCodeShower> shower, Navigator* navigator,
                                 QString closeRoute, bool hasFiles, QObject* parent)
    : QObject(parent),
      _hasFiles(hasFiles),
      _link(
          loop, std::move(shower), navigator, std::move(closeRoute), this, [this] { emit changed(); },
          [this] { emit paired(); }) {}

void QrCodeViewModel::refresh() {
  _link.post([](QrCodeShower& shower) { shower.refresh(); });
}
void QrCodeViewModel::restart() {
  _link.post([](QrCodeShower& shower) { shower.restart(); });
}

}  // namespace kestrow
