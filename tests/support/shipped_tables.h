#pragma once

#include <filesystem>

#include "core/i18n/locale_settings.h"
#include "core/runtime/build_info.h"

namespace kestrow::i18ntest {

inline std::filesystem::path tablesDirectory() {
  return std::filesystem::path(kestrow::builtResourcesDir()) / "i18n";
}

// The shipped tables, read once per test binary.
inline const LocaleSettings::Tables& shippedTables() {
  static const LocaleSettings::Tables tables = LocaleSettings::loadTables(tablesDirectory());
  return tables;
}

}  // namespace kestrow::i18ntest
