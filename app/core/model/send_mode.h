/*
 * Names the three send modes; the fallback macro registers single for this enum.
 */
#pragma once

#include "core/model/record_mapper.h"

namespace kestrow {

enum class SendMode { single, multiple, link };
KESTROW_ENUM(SendMode, single, multiple, link)
KESTROW_ENUM_FALLBACK(SendMode, single)

}  // namespace kestrow
