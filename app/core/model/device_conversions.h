#pragma once

#include <cstdint>
#include <string>

#include "core/model/device.h"
#include "core/model/info_dto.h"
#include "core/model/info_register_dto.h"
#include "core/model/multicast_dto.h"
#include "core/model/register_dto.h"

namespace kestrow {

// A peer's message turned into a Device. The address is always the one the message came from; the
// fall-backs fill what the message left out.
Device toDevice(const InfoDto& info, const std::string& ip, std::int64_t port, bool https);
Device toDevice(const InfoRegisterDto& info, const std::string& ip, std::int64_t fallbackPort,
                bool fallbackHttps);
Device toDevice(const RegisterDto& dto, const std::string& ip, std::int64_t fallbackPort, bool fallbackHttps,
                const std::string& id, std::int64_t scanTime);
Device toDevice(const MulticastDto& dto, const std::string& ip, std::int64_t fallbackPort,
                bool fallbackHttps);

}  // namespace kestrow
