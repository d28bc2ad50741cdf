#pragma once

#include <optional>
#include <string>

#include "core/model/record_mapper.h"
#include "core/model/typed_route.h"
#include "core/runtime/route_id.h"

namespace kestrow {

// The alias dialog: a field filled with the current alias; answers the new text or null.
struct AliasDialogArgs {
  std::string alias;

  bool operator==(const AliasDialogArgs&) const = default;
};
KESTROW_RECORD(AliasDialogArgs, (alias))

// The help page: a title over one picture, both chosen by the page that opens it.
struct ViewHelpPageArgs {
  std::string title;
  std::string image;

  bool operator==(const ViewHelpPageArgs&) const = default;
};
KESTROW_RECORD(ViewHelpPageArgs, (title, image))

namespace settingsRoutes {

// The desktop settings page, pushed by the home page's settings button.
inline constexpr RouteId settingsTab{"SettingsTab"};
// The settings of the narrow layout: the tab and the page with the rest.
inline constexpr RouteId settingsTabPhone{"/SettingsTabPhone"};
inline constexpr RouteId settingMorePage{"/SettingMorePage"};
inline constexpr RouteId languagePage{"/LanguagePage"};
inline constexpr RouteId aboutPage{"/AboutPage"};
inline constexpr TypedRoute<ViewHelpPageArgs> viewHelpPage{RouteId{"/ViewHelpPage"}};
inline constexpr TypedRoute<AliasDialogArgs> aliasDialog{RouteId{"AliasDialog"}};
// Shown by the receive side when quick save is switched on; no arguments, no answer.
inline constexpr RouteId quickSaveNotice{"QuickSaveNotice"};

}  // namespace settingsRoutes
}  // namespace kestrow
