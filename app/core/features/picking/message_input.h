#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "core/runtime/ui_port.h"

namespace kestrow {

// Opens MessageInputDialog, empty or with `initialText` to edit, and resumes with the text the user
// confirmed (unchanged, the empty text included), or nothing when the dialog was cancelled or closed.
// The send selection's edit of a text item goes through here as the text pick does.
boost::asio::awaitable<std::optional<std::string>> askMessage(UiPort& ui,
                                                              std::optional<std::string> initialText);

}  // namespace kestrow
