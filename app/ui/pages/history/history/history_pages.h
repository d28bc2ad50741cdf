#pragma once

#include <QObject>
#include <memory>

#include "core/features/history/file_reveal_port.h"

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

// The history tab, "/SelectRecordPage" and the delete dialogs. The home page loads its tabs by file
// only, so the tab makes its view model through the QML singleton `HistoryTabs` (import
// Kestrow.History), which builds it from the deps of the latest registration.
void registerHistoryPages(RouteTable& routes, HistoryPagesDeps deps);

// The singleton behind `HistoryTabs`.
class HistoryTabFactory : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // A view model for one history tab, owned by `owner` (the tab's view).
  Q_INVOKABLE QObject* create(QObject* owner);
};

}  // namespace kestrow
