/*
 * Registers the history feature's two delete dialogs, neither of which needs a view model.
 */
#include "dialogs/history/history_dialogs.h"

#include "bridge/route_table.h"
#include "core/features/history/history_routes.h"

namespace kestrow {
namespace {

// Builds the dialog's QString name from the route id's name, read as UTF-8 with its explicit
// length.
QString idOf(const RouteId& route) {
  return QString::fromUtf8(route.name().data(), static_cast<qsizetype>(route.name().size()));
}

}  // namespace

void registerHistoryDialogs(RouteTable& routes) {
  routes.addDialog(idOf(historyRoutes::delOneRecordDialog),
                   RouteTable::resource("dialogs/history/DelOneRecordDialog.qml"));
  routes.addDialog(idOf(historyRoutes::delAllRecordDialog),
                   RouteTable::resource("dialogs/history/DelAllRecordDialog.qml"));
}

}  // namespace kestrow
