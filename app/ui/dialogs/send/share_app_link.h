#pragma once

#include <QString>

namespace kestrow {

class Navigator;

// What every "share it" link does: puts the product's download page on the clipboard, then opens the
// share dialog, which tells the person that it is there to pass on. Without a navigator (a page
// opened outside the app) only the clipboard changes.
void shareAppLink(Navigator* navigator, const QString& downloadPageUrl);

// The same, bound to the program's navigator and address, for a view model that has a share link.
struct ShareAppLink {
  Navigator* navigator = nullptr;
  QString downloadPageUrl;

  void operator()() const { shareAppLink(navigator, downloadPageUrl); }
};

}  // namespace kestrow
