/*
 * Stateless helpers that shape what the send tab shows: device tiles without duplicates, shortened
 * names, tile icons, the selection grid's layout, and the selection's labels and total size. Each
 * works only on its arguments.
 */
#include "core/features/send/send_tab_rules.h"

#include <algorithm>
#include <set>

namespace kestrow {

std::vector<Device> uniqueDevices(std::vector<Device> devices) {
  // Sorting first, newest scan first and stable for ties, means the first device seen for each key
  // is the one kept.
  std::stable_sort(devices.begin(), devices.end(),
                   [](const Device& a, const Device& b) { return a.scanTime > b.scanTime; });
  std::set<std::string> seen;
  std::vector<Device> unique;
  for (auto& device : devices) {
    const std::string key = !device.id.empty()
                                ? device.id + "_" + device.alias
                                : device.alias + "_" + device.deviceModel.value_or("null") + "_" + device.ip;
    if (seen.insert(key).second) unique.push_back(std::move(device));
  }
  return unique;
}

std::string shortDeviceName(const std::string& name) {
  constexpr std::size_t maxUnits = 6;
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < name.size()) {
    const auto lead = static_cast<unsigned char>(name[i]);
    // The UTF-8 lead byte gives the sequence length. Only four-byte sequences, which lie outside
    // the BMP, count as two units.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t width = length == 4 ? 2 : 1;  // outside the BMP: a surrogate pair
    // "ABCDEFG" becomes "ABCDEF...". Five letters followed by a four-byte character reach 5+2=7
    // units, so the result is "ABCDE...".
    if (units + width > maxUnits) return name.substr(0, i) + "...";
    units += width;
    i += length;
  }
  return name;
}

std::string deviceTileIcon(const Device& device) {
  // Only peers with scanTime > 0 and a mobile or desktop type get the scanned icons. Every other
  // device gets the phone icon if mobile, else the PC icon.
  if (device.scanTime > 0 && device.deviceType == DeviceType::mobile) return "ic_scanned_phone";
  if (device.scanTime > 0 && device.deviceType == DeviceType::desktop) return "ic_scanned_computer";
  return device.deviceType == DeviceType::mobile ? "ic_type_phone_big" : "ic_type_pc_big";
}

SelectionGrid selectionGrid(std::size_t itemCount, bool compact) {
  SelectionGrid grid;
  // Counts above six still give six cells. For 3 items: height 100 (90 when compact), ratio 5,
  // scrolling, and cells 0, 1, 2, all with dividers. For 8 items: cells 0 to 4 plus the -1 cell,
  // with dividers on the first four.
  const std::size_t n = std::min<std::size_t>(itemCount, 6);
  if (n <= 2) {
    grid.height = 45;
    grid.aspectRatio = 2.8;
  } else if (n <= 4) {
    grid.height = compact ? 90 : 100;
    grid.aspectRatio = 5;
  } else {
    grid.height = compact ? 120 : 140;
    grid.aspectRatio = 5.3;
  }
  grid.scrolls = n >= 3;
  for (std::size_t i = 0; i < n; ++i) {
    // The sixth cell leads to the whole list, also when it would hold the sixth item.
    grid.cells.push_back({i < 5 ? static_cast<int>(i) : -1, n >= 3 && i < 4});
  }
  return grid;
}

std::int64_t totalSize(const std::vector<CrossFile>& selection) {
  std::int64_t total = 0;
  for (const auto& item : selection) total += item.size;
  return total;
}

bool isTextItem(const CrossFile& item) {
  // A text item without bytes is labelled by its file name.
  return item.fileType == FileType::text && item.bytes.has_value();
}

std::string selectionItemLabel(const CrossFile& item) {
  if (!isTextItem(item)) return item.name;
  const std::string text(item.bytes->vector().begin(), item.bytes->vector().end());
  std::string oneLine;
  oneLine.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // CRLF counts as one break: the \r is skipped and the \n becomes a space. "a\r\nb\nc" becomes
    // "\"a b c\"".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    oneLine += (text[i] == '\n' || text[i] == '\r') ? ' ' : text[i];
  }
  return "\"" + oneLine + "\"";
}

}  // namespace kestrow
