/*
 * Turns server, send and network state into the plain view values that the receive page, send page
 * and receive tab show, and holds the PIN dialog's rules. The derive functions build a fresh view
 * from what they are given. deriveReceivePage is the exception: it starts from the previous view
 * once its session is gone. PinEntry keeps the filtered text and the current error between calls.
 * textChanged filters the input first, and confirm or submit then read that filtered text.
 */
#include "core/features/transfer/transfer_screen_models.h"

#include <algorithm>
#include <cctype>

#include "core/util/url.h"

namespace kestrow {
namespace {

// A favourite that findDevice matches lends its alias. Otherwise the device's own alias is shown.
std::string nameOf(const std::vector<FavoriteDevice>& favorites, const Device& device) {
  const FavoriteDevice* favorite = findDevice(favorites, device);
  return favorite ? favorite->alias : device.alias;
}

}  // namespace

std::optional<std::string> strictWebLink(const std::string& text) {
  // Url::parse takes only http and https with a host; the text must be that URL and nothing else.
  if (text.empty() ||
      std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); })) {
    return std::nullopt;
  }
  const auto url = Url::parse(text);
  // A parsed URL with an empty host is refused as well. On success the input text itself is
  // returned unchanged, not a rebuilt URL.
  if (!url || url->host.empty()) return std::nullopt;
  return text;
}

ReceivePageView deriveReceivePage(const std::optional<ServerState>& server, const std::string& sessionId,
                                  const std::vector<FavoriteDevice>& favorites,
                                  const ReceivePageView& previous) {
  // The server's single session counts only when its id is this page's id. A session with another
  // id sends this page down the gone branch.
  const ReceiveSessionState* session =
      server && server->session && server->session->sessionId == sessionId ? &*server->session : nullptr;
  if (!session) {
    // The gone view keeps the previous sender, name, count and message but drops the status. It is
    // empty only when there was no message, so a previous view with message "hi" gives empty false
    // and the text stays readable.
    ReceivePageView gone = previous;
    gone.status.reset();
    gone.canceled = false;
    gone.empty = !gone.message;
    return gone;
  }
  ReceivePageView view;
  view.empty = false;
  view.status = session->status;
  view.sender = session->sender;
  view.senderName = nameOf(favorites, session->sender);
  view.fileCount = static_cast<int>(session->files.size());
  view.message = session->message();
  if (view.message) view.link = strictWebLink(*view.message);
  // Canceled marks only a withdrawn file offer; a withdrawn text is still shown as its text.
  view.canceled = !view.message && session->status == SessionStatus::canceledBySender;
  return view;
}

SendPageView deriveSendPage(const SendSessions& sends, const std::string& sessionId,
                            const std::vector<FavoriteDevice>& favorites,
                            const std::optional<Device>& remembered) {
  SendPageView view;
  const SendSessionState* session = sends.find(sessionId);
  if (session) {
    view.target = session->target;
  } else if (remembered) {
    view.target = *remembered;
  } else {
    // With neither a session nor a remembered target, the default view is returned, with no name.
    return view;
  }
  view.targetName = nameOf(favorites, view.target);
  // Without a session the remembered target still fills the name, but hasSession stays false and
  // no status or button is set.
  if (!session) return view;
  view.hasSession = true;
  view.status = session->status;
  // Cancel shows only while waiting. Every other status gets close, including those the switch
  // leaves without a status line.
  view.buttonKey = session->status == SessionStatus::waiting ? "general.cancel" : "general.close";
  switch (session->status) {
    case SessionStatus::waiting:
      view.statusKey = "supplement.wait_hint";
      break;
    case SessionStatus::declined:
      view.statusKey = "sendPage.rejected";
      break;
    case SessionStatus::tooManyAttempts:
      view.statusKey = "sendPage.tooManyAttempts";
      break;
    case SessionStatus::recipientBusy:
      view.statusKey = "sendPage.busy";
      break;
    case SessionStatus::finishedWithErrors:
      view.statusKey = "general.error";
      view.errorMessage = session->errorMessage;
      // The info button needs a non-empty message. An empty string keeps errorMessage set but
      // leaves errorInfo false.
      view.errorInfo = session->errorMessage.has_value() && !session->errorMessage->empty();
      break;
    default:
      break;
  }
  return view;
}

std::string PinEntry::filter(const std::string& typed) {
  std::string out;
  for (char c : typed) {
    // Non-digits are skipped rather than ending the scan, and digits past the fourth are ignored,
    // so "12a345" gives "1234".
    if (c >= '0' && c <= '9' && out.size() < 4) out.push_back(c);
  }
  return out;
}

void PinEntry::textChanged(const std::string& text) {
  _text = filter(text);
  // Typing clears a notFourDigits error. Only an empty field shows the empty error.
  _error = _text.empty() ? Error::empty : Error::none;
}

std::optional<std::string> PinEntry::confirm() {
  if (_text.size() == 4) return _text;
  _error = Error::notFourDigits;
  return std::nullopt;
}

std::optional<std::string> PinEntry::submit() {
  // Enter on an empty field returns nothing and leaves the error as it was, whereas confirm would
  // set notFourDigits.
  if (_text.empty()) return std::nullopt;
  return confirm();
}

std::string PinEntry::errorKey() const {
  switch (_error) {
    case Error::none:
      return {};
    case Error::empty:
      return "supplement.dlg_pwd_empty_hint";
    case Error::notFourDigits:
      return "supplement.dlg_pwd_hint";
  }
  // Reached only for a value outside the enum.
  return {};
}

ReceiveTabView deriveReceiveTab(const std::string& aliasSetting, bool quickSave,
                                const std::optional<ServerState>& server, const NetworkState& network) {
  ReceiveTabView view;
  // While the server is stopped, the nickname falls back to the alias setting, but the detail
  // alias shows "-".
  view.nickname = server ? server->alias : aliasSetting;
  view.detailAlias = server ? server->alias : "-";
  view.detailPort = server ? std::to_string(server->port) : "-";
  view.detailIps = network.localIps;
  view.quickSave = quickSave;
  view.pinGuessers = server ? server->pinGuessers : 0;
  return view;
}

}  // namespace kestrow
