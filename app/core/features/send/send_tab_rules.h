#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/cross_file.h"
#include "core/model/device.h"

namespace kestrow {

// The devices as tiles: newest scan first, one tile per peer. A device with an id is known by id and
// alias, one without by alias, model and address, so two announcements of one peer make one tile.
std::vector<Device> uniqueDevices(std::vector<Device> devices);

// A tile's name: at most six UTF-16 code units, then "...".
std::string shortDeviceName(const std::string& name);

// The icon of a tile (an image name of the app's assets): a peer that registered by scanning this
// device's QR code shows the scanned form of its type.
std::string deviceTileIcon(const Device& device);

// How the selection panel lays out its grid of at most six cells in two columns.
struct SelectionGrid {
  struct Cell {
    int item = -1;  // index into the selection; -1 for the "all" cell
    bool divider = false;
  };
  std::vector<Cell> cells;
  int height = 0;
  double aspectRatio = 0;
  bool scrolls = false;
};
SelectionGrid selectionGrid(std::size_t itemCount, bool compact = false);

std::int64_t totalSize(const std::vector<CrossFile>& selection);

// How an item is named in the selection list: a text item as its text on one line between double
// quotes, any other item by its file name.
std::string selectionItemLabel(const CrossFile& item);
bool isTextItem(const CrossFile& item);

}  // namespace kestrow
