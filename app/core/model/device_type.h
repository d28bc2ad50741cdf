/*
 * Kinds of device a peer reports; desktop is the declared fallback and the default in the records.
 */
#pragma once

#include "core/model/record_mapper.h"

namespace kestrow {

enum class DeviceType { mobile, desktop, web, headless, server };
KESTROW_ENUM(DeviceType, mobile, desktop, web, headless, server)
KESTROW_ENUM_FALLBACK(DeviceType, desktop)

}  // namespace kestrow
