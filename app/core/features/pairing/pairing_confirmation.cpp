/*
 * Asks the person, through a dialog, whether a device that used the shown code may pair. It also
 * reports devices that were refused while that dialog waits. The dialog's JSON answer alone
 * decides the outcome.
 */
#include "core/features/pairing/pairing_confirmation.h"

#include <any>

#include "core/features/pairing/pairing_routes.h"
#include "core/model/typed_route.h"
#include "core/runtime/logger.h"

namespace kestrow {

boost::asio::awaitable<bool> PairingConfirmation::confirmPairing(Device peer, PairingWay way) {
  Logger::named("PairingConfirmation")
      .info("Asking to confirm the pairing of " + peer.ip + " by " +
            (way == PairingWay::qrCode ? "QR code" : "password code"));
  PairingConfirmArgs args{.alias = peer.alias,
                          .deviceModel = peer.deviceModel.value_or(""),
                          .ip = peer.ip,
                          .fileCount = static_cast<std::int64_t>(_selectionSize ? _selectionSize() : 0)};
  auto asking = awaitDialog(_ui, pairingRoutes::confirmPairingDialog, std::move(args));
  const nlohmann::json answer = co_await std::move(asking);
  // Any answer other than a JSON true, including a non-boolean one, counts as a refusal.
  co_return answer.is_boolean() && answer.get<bool>();
}

void PairingConfirmation::refusedWhileWaiting(std::string ip) {
  Logger::named("PairingConfirmation").info("Refused " + ip + ": another device waits for confirmation");
  // The address travels as a std::string inside std::any, so listeners must any_cast to exactly
  // that type.
  if (_fireEvent) _fireEvent(AnyEvent{events::pairingRefusedWhileWaiting, std::any(std::move(ip))});
}

}  // namespace kestrow
