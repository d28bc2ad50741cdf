#pragma once

#include <QStringList>

namespace kestrow {
namespace channel {
class BinaryMessenger;
}

// The entry routine of the user interface and all logic. The host creates the application object and
// registers its plug-ins, then hands over here; the answer is the process exit code.
class __attribute__((visibility("default"))) App {
 public:
  static int run(const QStringList& arguments, channel::BinaryMessenger& messenger);
};

}  // namespace kestrow
