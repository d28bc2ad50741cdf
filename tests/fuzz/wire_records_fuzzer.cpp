// Peer wire records: one body, read as every record a peer may send us (offer, register, info,
// upload answer, device, legacy token map), the way the routes and the sending side read it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/model/bounded_json.h"
#include "core/model/device.h"
#include "core/model/device_conversions.h"
#include "core/model/info_dto.h"
#include "core/model/info_register_dto.h"
#include "core/model/prepare_upload_request_dto.h"
#include "core/model/prepare_upload_response_dto.h"
#include "core/model/register_dto.h"
#include "wire_decode.h"

using namespace kestrow;
using kestrow::fuzz::checkRecordRoundTrip;
using kestrow::fuzz::decodeWire;

namespace {

const std::string peerIp = "192.168.1.20";

std::optional<Json> readOrNone(auto text) {
  try {
    return readBoundedJson(std::move(text));
  } catch (const JsonReadError&) {
    return std::nullopt;
  }
}

// Whatever the body claims, the device is the one at the address the request came from.
void checkPeer(const Device& device) {
  FUZZ_CHECK(device.ip == peerIp);
  checkRecordRoundTrip(device);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Read in pieces (as offers are), the text gives the same value, or fails as it does read whole.
  TextPieces pieces;
  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 13;
  for (std::size_t at = 0; at < text.size(); at += piece) pieces.push_back(text.substr(at, piece));
  const auto whole = readOrNone(std::string_view(text));
  const auto pieced = readOrNone(std::move(pieces));
  FUZZ_CHECK(whole.has_value() == pieced.has_value());
  if (whole) FUZZ_CHECK(*whole == *pieced);

  if (auto offer = decodeWire<PrepareUploadRequestDto>(text)) {
    checkRecordRoundTrip(*offer);
    for (const auto& entry : offer->files) (void)entry.second.lookupMime();
    checkPeer(toDevice(offer->info, peerIp, 7826, false));
  }
  if (auto registration = decodeWire<RegisterDto>(text)) {
    checkRecordRoundTrip(*registration);
    checkPeer(toDevice(*registration, peerIp, 7826, true, "id", 0));
  }
  if (auto info = decodeWire<InfoDto>(text)) {
    checkRecordRoundTrip(*info);
    checkPeer(toDevice(*info, peerIp, 7826, false));
  }
  if (auto info = decodeWire<InfoRegisterDto>(text)) checkRecordRoundTrip(*info);
  if (auto answer = decodeWire<PrepareUploadResponseDto>(text)) checkRecordRoundTrip(*answer);
  if (auto tokens = decodeWire<OrderedMap<std::string>>(text)) checkRecordRoundTrip(*tokens);
  if (auto device = decodeWire<Device>(text)) checkRecordRoundTrip(*device);
  return 0;
}
