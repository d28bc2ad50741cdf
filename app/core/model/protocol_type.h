/*
 * Declares the protocol enumeration, read by name, with https as fall-back.
 */
#pragma once

#include "core/model/record_mapper.h"

namespace kestrow {

enum class ProtocolType { http, https };
KESTROW_ENUM(ProtocolType, http, https)
KESTROW_ENUM_FALLBACK(ProtocolType, https)

}  // namespace kestrow
