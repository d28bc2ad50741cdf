#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "core/features/send/send_tab_ports.h"
#include "core/runtime/clock.h"

namespace kestrow {

// The favourite dialog's fields and what its confirm does: in add mode it stores a favourite for
// the device that answers at the address; in edit mode it changes the stored one without a probe.
class FavoriteEditForm {
 public:
  struct Fields {
    std::string name;
    std::string ip;
    std::string port;
  };
  enum class Outcome {
    ignored,  // nothing to do with these fields; the dialog stays as it is
    failed,   // no device answered at the address; the dialog stays open
    stored,   // the favourite was stored; the dialog closes
  };

  // Add mode when `favorite` is absent; `device` (a found device) fills the fields in add mode.
  FavoriteEditForm(SendTabServices& services, std::optional<FavoriteDevice> favorite,
                   std::optional<Device> device, const Clock& clock = Clock::system())
      : _services(services), _favorite(std::move(favorite)), _device(std::move(device)), _clock(clock) {}

  Fields initialFields() const;
  boost::asio::awaitable<Outcome> confirm(Fields fields);

 private:
  SendTabServices& _services;
  std::optional<FavoriteDevice> _favorite;
  std::optional<Device> _device;
  const Clock& _clock;
};

}  // namespace kestrow
