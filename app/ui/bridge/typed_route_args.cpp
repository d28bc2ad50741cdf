/*
 * Logs a route's arguments that failed to decode as its record, printing them as JSON text when
 * they have a JSON form.
 */
#include "bridge/typed_route_args.h"

#include "core/runtime/logger.h"

namespace kestrow {

void reportUndecodableArgs(const RouteId& route, const QVariantMap& args, const std::string& error) {
  std::string shown;
  try {
    shown = fromVariant(QVariant(args)).dump();
  } catch (const std::exception&) {
    // fromVariant throws for values such as a QObject or a function, so the log still names the
    // route, with a placeholder.
    shown = "(not JSON)";
  }
  Logger::named("Bridge").severe("The arguments of " + route.str() + " are not its record: " + shown, error);
}

}  // namespace kestrow
