/*
 * Gives the about page its version line and, once the page's first frame is up, posts the logging
 * of the network interfaces to the core loop; `back` pops the page. Loop and navigator may be
 * null, and then those actions do nothing.
 */
#include "pages/settings/about/about_page_view_model.h"

#include "bridge/navigator.h"
#include "core/features/settings/about_page_log.h"
#include "core/persistence/version_provider.h"
#include "core/runtime/core_loop.h"

namespace kestrow {

AboutPageViewModel::AboutPageViewModel(CoreLoop* loop, Navigator* navigator, QObject* parent)
    : QObject(parent), _loop(loop), _navigator(navigator) {}

QString AboutPageViewModel::version() const {
  return QString::fromStdString(VersionProvider::current());
}

void AboutPageViewModel::firstFrame() {
  // Listing the interfaces is a system call: off the GUI thread.
  if (_loop) _loop->post([] { AboutPageLog::logInterfaces(SystemNetworkInterfaceReader()); });
}

void AboutPageViewModel::back() {
  if (_navigator) _navigator->pop();
}

}  // namespace kestrow
