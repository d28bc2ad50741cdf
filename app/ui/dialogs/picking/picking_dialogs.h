#pragma once

namespace kestrow {

class LocaleSettings;
class RouteTable;

// "MessageInputDialog" (a text to type or edit) and "FileInfoDialog" (the details of a history entry,
// opened with the entry's record). Without `locales` the information dialog shows no rows.
void registerPickingDialogs(RouteTable& routes, LocaleSettings* locales);

}  // namespace kestrow
