/*
 * Coarse kinds of an offered file, which fileTypeFromWire derives from MIME types; other is the
 * declared fallback.
 */
#pragma once

#include "core/model/record_mapper.h"

namespace kestrow {

enum class FileType { image, video, pdf, text, apk, document, xls, ppt, word, zip, music, other };
KESTROW_ENUM(FileType, image, video, pdf, text, apk, document, xls, ppt, word, zip, music, other)
KESTROW_ENUM_FALLBACK(FileType, other)

}  // namespace kestrow
