#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kestrow {

// The entries of the tray menu, in menu order. A menu item's key is the entry's name.
enum class TrayEntry { open, close };

inline constexpr std::array<TrayEntry, 2> allTrayEntries{TrayEntry::open, TrayEntry::close};

constexpr const char* trayEntryName(TrayEntry entry) {
  return entry == TrayEntry::open ? "open" : "close";
}

constexpr std::optional<TrayEntry> trayEntryFromKey(std::string_view key) {
  for (auto entry : allTrayEntries) {
    if (key == trayEntryName(entry)) return entry;
  }
  return std::nullopt;
}

}  // namespace kestrow
