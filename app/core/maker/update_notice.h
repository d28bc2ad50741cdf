#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/maker/app_config.h"
#include "core/model/bounded_json.h"

namespace kestrow {

// The update notice the start configuration asks for, and what its dialog shows.
struct UpdateNotice {
  static constexpr const char* dialog = "UpdateTipDialog";

  std::string message;
  // Where the update button sends the person (opened in the desktop's browser).
  std::string downloadUrl;
  bool forced = false;

  bool operator==(const UpdateNotice&) const = default;

  // The first notice of type 2 or 3, when it carries a download address (of a bounded length); later
  // notices are not looked at. "http://" becomes "https://" except for a service on this machine. The
  // message is cut to OutsideTextLimits::noticeChars.
  static std::optional<UpdateNotice> select(const AppConfig& config);
  // The dialog's text: every backslash followed by a bar is a line break; a bar alone stays. At most
  // OutsideTextLimits::noticeLines lines and noticeChars characters.
  static std::string content(std::string_view message);
  // True for the addresses the update button may hand to the browser: http and https only.
  static bool isOpenable(std::string_view url);

  // The dialog's arguments: {"content", "forced", "downloadUrl"}.
  Json dialogArgs() const;
};

}  // namespace kestrow
