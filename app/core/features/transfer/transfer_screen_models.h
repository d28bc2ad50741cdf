#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model/device.h"
#include "core/model/network_state.h"
#include "core/model/server_state.h"
#include "core/model/session_status.h"
#include "core/net/send/send_notifier.h"
#include "core/persistence/favorite_device.h"

namespace kestrow {

// --- Receive page -------------------------------------------------------------------------------

// What the receive page shows of one offer.
struct ReceivePageView {
  bool empty = true;  // the session ended and it was not a text: nothing to show
  std::optional<SessionStatus> status;
  Device sender;
  std::string senderName;  // the favourite's alias when the sender is a favourite
  int fileCount = 0;
  std::optional<std::string> message;  // the text of a one-text offer
  // The message as a link to open: only an http or https URL with a host, never another scheme.
  std::optional<std::string> link;
  bool canceled = false;  // the sender withdrew an offer of files

  bool operator==(const ReceivePageView&) const = default;
};

// The offer of `sessionId` as the page shows it. The message, sender and count stay from `previous`
// once the session is gone, so a closing page does not go blank under a text.
ReceivePageView deriveReceivePage(const std::optional<ServerState>& server, const std::string& sessionId,
                                  const std::vector<FavoriteDevice>& favorites,
                                  const ReceivePageView& previous);

// A peer's text is opened as a link only when it is one: an http or https URL with a host.
std::optional<std::string> strictWebLink(const std::string& text);

// --- Send page ----------------------------------------------------------------------------------

struct SendPageView {
  bool hasSession = false;
  std::optional<SessionStatus> status;
  Device target;
  std::string targetName;
  std::string statusKey;   // empty: no status line
  bool errorInfo = false;  // an info button opens the session's error message
  std::optional<std::string> errorMessage;
  std::string buttonKey;  // general.cancel while waiting, else general.close

  bool operator==(const SendPageView&) const = default;
};

// `remembered`: the target shown before a cancel, kept so the page does not go blank.
SendPageView deriveSendPage(const SendSessions& sends, const std::string& sessionId,
                            const std::vector<FavoriteDevice>& favorites,
                            const std::optional<Device>& remembered);

// --- PIN dialog ---------------------------------------------------------------------------------

// The PIN entry's rules: four digits, two kinds of error.
class PinEntry {
 public:
  enum class Error { none, empty, notFourDigits };

  // The field keeps digits only, at most four.
  static std::string filter(const std::string& typed);

  void textChanged(const std::string& text);
  // The confirm button: the PIN when it has four characters, else shows the error.
  std::optional<std::string> confirm();
  // Enter: nothing on an empty field; the PIN when it has four characters; else shows the error.
  std::optional<std::string> submit();

  Error error() const { return _error; }
  const std::string& text() const { return _text; }
  // The text key of the shown error; empty for none.
  std::string errorKey() const;

 private:
  std::string _text;
  Error _error = Error::none;
};

// --- Receive tab --------------------------------------------------------------------------------

struct ReceiveTabView {
  std::string nickname;                // the running server's alias, else the alias setting
  std::string detailAlias;             // "-" while the server is stopped
  std::vector<std::string> detailIps;  // empty: the page shows "Unknown"
  std::string detailPort;              // "-" while the server is stopped
  bool quickSave = false;
  // While wrong PINs lock out unknown devices: how many addresses sent them (the tab says so); else 0.
  std::int64_t pinGuessers = 0;

  bool operator==(const ReceiveTabView&) const = default;
};

ReceiveTabView deriveReceiveTab(const std::string& aliasSetting, bool quickSave,
                                const std::optional<ServerState>& server, const NetworkState& network);

}  // namespace kestrow
