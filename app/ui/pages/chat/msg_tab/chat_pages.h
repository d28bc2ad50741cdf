#pragma once

#include <memory>

#include "core/features/history/file_reveal_port.h"
#include "pages/page_context.h"
#include "pages/send/send_tab/send_tab_view_model.h"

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
  // The send selection's panel, which shows over the conversation while files wait to go.
  SendTabViewModel::Deps selection;
};

// What the message screens take from the running program: the chat feature, the texts, the file
// manager of the desktop and the navigator's toasts.
ChatPagesDeps chatPagesDeps(const PageContext& context);

// The message tab's view (the home page's "MsgTab") and its dialogs.
void registerChatPages(RouteTable& routes, const PageContext& context);

}  // namespace kestrow
