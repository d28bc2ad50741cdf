// Kestrow: the host program. It builds the application object and the plug-in registry, registers the
// plug-ins and hands over to the app's entry routine.
#include <QApplication>

#include "channel/plugin_registry.h"
#include "pending_item_queue.h"
#include "pravik_plugin.h"
#include "shell/app.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Kestrow");
  QApplication::setOrganizationName("Kestrow");
  QApplication::setQuitOnLastWindowClosed(false);  // the window hides to the tray

  // The host's end and the user interface's end of the channels.
  kestrow::channel::BinaryMessenger messenger, appMessenger;
  kestrow::channel::BinaryMessenger::connect(messenger, appMessenger);
  kestrow::channel::PluginRegistry plugins(messenger);
  kestrow::PravikPlugin::registerWith(plugins.registrarFor(kestrow::PravikPlugin::registryKey));

  auto arguments = QApplication::arguments();
  arguments.removeFirst();  // the entry routine gets the arguments without the program path

  // Files given on the command line wait here until the home page asks for them.
  kestrow::PendingItemQueue pending(messenger);
  std::vector<std::string> args;
  for (const auto& a : arguments) args.push_back(a.toStdString());
  pending.addFiles(kestrow::pathArguments(args));
  return kestrow::App::run(arguments, appMessenger);
}
