#pragma once

#include <string_view>

namespace kestrow {

// How an attempt to pair with the device behind a typed password code ended. A refusal is told apart
// from the rest: it is the other person's answer, and no fault of the code or of the network.
enum class CodePairingOutcome {
  paired,   // the device took the request; its person confirms it there
  refused,  // the device's person refused this device while the code stays shown
  failed,   // nobody answered at the code's address, or the device did not take the request
};

// The message of the 403 with which a device that shows its code turns away a device its person
// refused.
inline constexpr std::string_view pairingRefusedMessage = "Pairing refused";

struct HttpClientResponse;

// Whether a device asked to pair (by its password code or its QR code) turned this one away because
// its person refused it.
bool refusedByPerson(const HttpClientResponse& response);

}  // namespace kestrow
