/*
 * Names every key the preference store uses, as written before the store prefix is added, and
 * lists which of them are secrets that belong in the credential store rather than the preference
 * file.
 */
#pragma once

#include <set>
#include <string>

namespace kestrow {

// The keys of the preference store (without the store prefix).
namespace PreferenceKeys {
inline constexpr const char* version = "ls_version";
inline constexpr const char* showToken = "ls_show_token";
inline constexpr const char* alias = "ls_alias";
inline constexpr const char* theme = "ls_theme";
inline constexpr const char* color = "ls_color";
inline constexpr const char* locale = "ls_locale";
inline constexpr const char* port = "ls_port";
inline constexpr const char* multicastGroup = "ls_multicast_group";
inline constexpr const char* destination = "ls_destination";
inline constexpr const char* saveToGallery = "ls_save_to_gallery";
inline constexpr const char* saveToHistory = "ls_save_to_history";
inline constexpr const char* quickSave = "ls_quick_save";
inline constexpr const char* receivePin = "ls_receive_pin";
inline constexpr const char* openPin = "ls_open_pin";
inline constexpr const char* showPwd = "ls_show_pwd";
inline constexpr const char* autoFinish = "ls_auto_finish";
inline constexpr const char* minimizeToTray = "ls_minimize_to_tray";
inline constexpr const char* https = "ls_https";
inline constexpr const char* sendMode = "ls_send_mode";
inline constexpr const char* saveWindowPlacement = "ls_save_window_placement";
inline constexpr const char* enableAnimations = "ls_enable_animations";
inline constexpr const char* deviceType = "ls_device_type";
inline constexpr const char* deviceModel = "ls_device_model";
inline constexpr const char* shareViaLinkAutoAccept = "ls_share_via_link_auto_accept";
// The stored text is ls_timeout although the constant is named discoveryTimeout; changing the text
// would leave values already stored under the old key unread.
inline constexpr const char* discoveryTimeout = "ls_timeout";
inline constexpr const char* securityContext = "ls_security_context";
inline constexpr const char* favorites = "ls_favorites";
inline constexpr const char* receiveHistory = "ls_receive_history";
inline constexpr const char* sendHistory = "ls_send_history";
inline constexpr const char* windowOffsetX = "ls_window_offset_x";
inline constexpr const char* windowOffsetY = "ls_window_offset_y";
inline constexpr const char* windowWidth = "ls_window_width";
inline constexpr const char* windowHeight = "ls_window_height";
inline constexpr const char* userInfo = "ls_user_info";
inline constexpr const char* ads = "ls_ads";
inline constexpr const char* launchAtStartup = "ls_launch_at_startup";
inline constexpr const char* autoStartLaunchMinimized = "ls_auto_start_launch_minimized";
// Unlike the ls_ keys above, these three texts carry no ls_ part; Preferences still adds the store
// prefix in front of them like any other key.
inline constexpr const char* deviceUuid = "uuid_key";
inline constexpr const char* receivedPwd = "received_pwd";
inline constexpr const char* agreePrivacy = "isAgreePrivacy";

// The values that live in the credential store, never in the preference file.
inline std::set<std::string> secretKeys() {
  // Builds a new set on each call; a Preferences given this set loads these five keys from the
  // credential store on open and moves any copies found in the preference file over to it.
  return {securityContext, receivePin, showToken, userInfo, receivedPwd};
}
}  // namespace PreferenceKeys

}  // namespace kestrow
