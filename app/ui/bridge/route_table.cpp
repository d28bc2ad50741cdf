/*
 * Registers routes in two maps keyed by id, one for pages and one for dialogs. Shared helpers
 * reject duplicate ids, look ids up and list them.
 */
#include "bridge/route_table.h"

#include <stdexcept>

namespace kestrow {
namespace {

void add(std::map<QString, RouteTable::Route>& routes, const QString& id, QUrl qml,
         RouteTable::ViewModelFactory viewModel) {
  // The check comes before emplace because emplace would keep the first entry without any error.
  if (routes.contains(id)) throw std::logic_error("Route registered twice: " + id.toStdString());
  routes.emplace(id, RouteTable::Route{std::move(qml), std::move(viewModel)});
}

const RouteTable::Route* find(const std::map<QString, RouteTable::Route>& routes, const QString& id) {
  auto it = routes.find(id);
  // The pointer stays valid as long as the map entry does, since std::map never moves its nodes.
  return it == routes.end() ? nullptr : &it->second;
}

QStringList ids(const std::map<QString, RouteTable::Route>& routes) {
  QStringList out;
  // Ids come out in the map's sorted order, not in registration order.
  for (const auto& [id, route] : routes) out << id;
  return out;
}

}  // namespace

void RouteTable::addPage(const QString& id, QUrl qml, ViewModelFactory viewModel) {
  add(_pages, id, std::move(qml), std::move(viewModel));
}

void RouteTable::addDialog(const QString& id, QUrl qml, ViewModelFactory viewModel) {
  add(_dialogs, id, std::move(qml), std::move(viewModel));
}

const RouteTable::Route* RouteTable::page(const QString& id) const {
  return find(_pages, id);
}

const RouteTable::Route* RouteTable::dialog(const QString& id) const {
  return find(_dialogs, id);
}

QStringList RouteTable::pageIds() const {
  return ids(_pages);
}

QStringList RouteTable::dialogIds() const {
  return ids(_dialogs);
}

}  // namespace kestrow
