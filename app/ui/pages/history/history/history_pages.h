#pragma once

#include <memory>

#include "core/features/history/file_reveal_port.h"
#include "pages/page_context.h"

namespace kestrow {

class CoreLoop;
class HistoryFeature;
class RouteTable;
class Tr;

// What the history screens need from the running app; null members leave the screens without a core
// (as the test that opens every route builds them). All must outlive the views.
struct HistoryPagesDeps {
  CoreLoop* loop = nullptr;
  HistoryFeature* feature = nullptr;
  // Shows files and folders in the file manager (DesktopFileReveal in the app).
  std::shared_ptr<FileRevealPort> reveal;
  // Dates follow its language.
  Tr* tr = nullptr;
};

// What the history screens take from the running program: the history feature, dates in the texts'
// language, and the file manager of the desktop.
HistoryPagesDeps historyPagesDeps(const PageContext& context);

// The history tab's view (the home page's "HistoryTab"), "/SelectRecordPage" and the delete dialogs.
void registerHistoryPages(RouteTable& routes, const PageContext& context);

}  // namespace kestrow
