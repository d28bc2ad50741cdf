// Kestrow: the host program. It builds the application object and the plug-in registry, registers the
// plug-ins and hands over to the app's entry routine.
#include <QApplication>

#include "channel/plugin_registry.h"
#include "pravik_plugin.h"
#include "shell/app.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Kestrow");
  QApplication::setOrganizationName("Kestrow");
  QApplication::setQuitOnLastWindowClosed(false);  // the window hides to the tray

  kestrow::channel::BinaryMessenger messenger;
  kestrow::channel::PluginRegistry plugins(messenger);
  kestrow::PravikPlugin::registerWith(plugins.registrarFor(kestrow::PravikPlugin::registryKey));

  auto arguments = QApplication::arguments();
  arguments.removeFirst();  // the entry routine gets the arguments without the program path
  return kestrow::App::run(arguments, messenger);
}
