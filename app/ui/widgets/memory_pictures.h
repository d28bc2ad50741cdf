#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/model/shared_bytes.h"

namespace kestrow {

// Pictures that exist only in memory (a pasted image, a sent item's thumbnail), named so that the
// thumbnail provider can find them on its own threads. Each buffer keeps its number while it lives and
// a new buffer never takes an old number: a view's cache, which goes by the name, never shows one
// picture for another. The names keep nothing alive; a buffer dropped by its owners is not found.
class MemoryPictures {
 public:
  // "memory/<number>"; empty for no bytes. Any thread.
  static QString name(const SharedBytes& bytes);
  // The bytes named so (the part after "memory/"); none when they are gone or never were. Any thread.
  static std::optional<SharedBytes> find(const QString& number);
};

}  // namespace kestrow
