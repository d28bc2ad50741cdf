/*
 * Turns the favourite dialog's text fields into a stored favourite. initialFields prefills the
 * form from a found device, else from the favourite being edited, else leaves it empty except for
 * this device's own port. confirm parses the port, then either rewrites the edited favourite
 * without any network call or probes the address and adds whichever device answers there.
 */
#include "core/features/send/favorite_edit_form.h"

#include <charconv>

namespace kestrow {
namespace {

// Only text that is a number from end to end is accepted. "53317" gives 53317, while "533x", "
// 53317", an empty text or a value beyond 64 bits give nothing, since from_chars stops at the
// first non-digit and skips no leading space.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
  std::int64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Strips spaces, tabs and line breaks from both ends, so a name made only of them becomes empty.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

FavoriteEditForm::Fields FavoriteEditForm::initialFields() const {
  Fields fields;
  if (_device) {
    fields.ip = _device->ip;
    fields.name = _device->alias;
    fields.port = std::to_string(_device->port);
  } else if (_favorite) {
    fields.ip = _favorite->ip;
    fields.name = _favorite->alias;
    fields.port = std::to_string(_favorite->port);
  } else {
    fields.port = std::to_string(_services.ownPort());
  }
  return fields;
}

boost::asio::awaitable<FavoriteEditForm::Outcome> FavoriteEditForm::confirm(Fields fields) {
  // Missing fields or a port that is not a whole number leave the dialog as it is rather than
  // failing.
  if (fields.ip.empty() || fields.port.empty()) co_return Outcome::ignored;
  const auto port = wholeNumber(fields.port);
  if (!port) co_return Outcome::ignored;
  if (_favorite) {
    const std::string name = trimmed(fields.name);
    if (name.empty()) co_return Outcome::ignored;
    FavoriteDevice changed = *_favorite;
    changed.ip = fields.ip;
    changed.port = *port;
    // A custom alias stays custom; otherwise it becomes custom only when the typed name differs
    // from the stored alias.
    changed.customAlias = _favorite->customAlias || name != _favorite->alias;
    changed.alias = name;
    _services.updateFavorite(std::move(changed));
    co_return Outcome::stored;
  }
  // A found device is asked with its own scheme; a typed address with the one this device uses.
  const bool https = _device ? _device->https : _services.ownHttps();
  auto probe = _services.probe(https, fields.ip, *port);
  const std::optional<Device> answered = co_await std::move(probe);
  // Nothing answered at the address, so nothing is stored.
  if (!answered) co_return Outcome::failed;
  std::string name = trimmed(fields.name);
  // An empty name falls back to the alias the device answered with.
  if (name.empty()) name = answered->alias;
  _services.addFavorite(FavoriteDevice::fromValues(answered->fingerprint, fields.ip, *port, name, _clock));
  co_return Outcome::stored;
}

}  // namespace kestrow
