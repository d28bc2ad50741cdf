#pragma once

#include <QObject>
#include <memory>

#include "core/features/history/file_reveal_port.h"

namespace kestrow {

class ChatFeature;
class CoreLoop;
class Navigator;
class RouteTable;
class Tr;

// What the message tab needs from the running app; null members leave the tab without a core (as
// the test that opens every route builds it). All must outlive the views.
struct ChatPagesDeps {
  CoreLoop* loop = nullptr;
  ChatFeature* feature = nullptr;
  std::shared_ptr<FileRevealPort> reveal;
  Tr* tr = nullptr;
  // Shows the report dialog's toasts.
  Navigator* navigator = nullptr;
};

// The message tab and its dialogs. The home page loads its tabs by file only, so the tab makes its
// view model through the QML singleton `MsgTabs` (import Kestrow.Chat), from the deps of the latest
// registration.
void registerChatPages(RouteTable& routes, ChatPagesDeps deps);

// The singleton behind `MsgTabs`.
class MsgTabFactory : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // A view model for one message tab, owned by `owner` (the tab's view).
  Q_INVOKABLE QObject* create(QObject* owner);
};

}  // namespace kestrow
