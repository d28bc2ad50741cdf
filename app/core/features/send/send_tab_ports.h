#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/cross_file.h"
#include "core/model/device.h"
#include "core/model/send_mode.h"
#include "core/persistence/favorite_device.h"

namespace kestrow {

// Where the send tab's content comes from on the desktop, in the order the tiles show them.
enum class PickSource { file, folder, record };

// Picking content and the dialogs about one item, which the picking screens provide.
class SendTabPickPort {
 public:
  virtual ~SendTabPickPort() = default;
  // Picks from the source and adds the result to the selection.
  virtual void pick(PickSource source) = 0;
  // The text of the selection's text item at `index`, edited in place.
  virtual void editText(std::size_t index) = 0;
  virtual void showFileInfo(std::size_t index) = 0;
};

// What the send tab drives below it: sending, discovery, the favourites and the selection.
class SendTabServices {
 public:
  virtual ~SendTabServices() = default;

  // True when the peer answers its heartbeat with 200.
  virtual boost::asio::awaitable<bool> heartbeat(Device device) = 0;
  // Completes when the whole session has ended.
  virtual boost::asio::awaitable<void> startSession(std::shared_ptr<const std::vector<CrossFile>> files,
                                                    Device device) = 0;
  virtual void setSendMode(SendMode mode) = 0;
  virtual void clearAllSessions() = 0;
  // Opens the web share of the selection; an empty selection shows the no-files notice instead.
  virtual void openWebShare(const std::vector<CrossFile>& selection) = 0;

  // Announcement and favourite probe, then a subnet scan when nothing answered.
  virtual boost::asio::awaitable<void> smartScan() = 0;
  // Forgets the found devices, asks the known ones again and scans the subnet of `ip`.
  virtual void rescanFrom(const std::string& ip, const std::vector<Device>& known) = 0;
  // Reads the own addresses again.
  virtual void rereadAddresses() = 0;
  // The devices the tab knew before a rescan, newest scan first, for the chat list: each becomes or
  // updates its chat, and every chat shows offline until its device is heard from again.
  virtual void offerToChats(const std::vector<Device>& devices) = 0;

  // The device that answers the info request at the address, if any.
  virtual boost::asio::awaitable<std::optional<Device>> probe(bool https, std::string ip,
                                                              std::int64_t port) = 0;
  virtual void addFavorite(FavoriteDevice favorite) = 0;
  virtual void updateFavorite(FavoriteDevice favorite) = 0;
  virtual void removeFavorite(const std::string& fingerprint) = 0;
  // The own server's port (the favourite form's default) and scheme (the probe of a typed address).
  virtual std::int64_t ownPort() = 0;
  virtual bool ownHttps() = 0;

  virtual void removeSelected(std::size_t index) = 0;
  virtual void clearSelection() = 0;

  // The current locale's text of a key.
  virtual std::string text(const std::string& key) = 0;
};

}  // namespace kestrow
