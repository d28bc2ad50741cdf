#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>

namespace kestrow {

// What each route id shows: its QML file and how to build its view model. Pages and dialogs register
// here from their own folders; the navigator builds a view model each time the page or dialog opens,
// and the view model lives exactly as long as that view. Built once at start-up, read-only after.
class RouteTable {
 public:
  // One view model for one opening of the view, from the arguments it was opened with. It is handed to
  // the view as its `vm` property, so the QML file must declare one.
  using ViewModelFactory = std::function<std::unique_ptr<QObject>(const QVariantMap& args)>;

  struct Route {
    QUrl qml;
    ViewModelFactory viewModel;  // empty: the view needs none
  };

  // A route id registered twice is a wiring mistake: it throws std::logic_error.
  void addPage(const QString& id, QUrl qml, ViewModelFactory viewModel = {});
  void addDialog(const QString& id, QUrl qml, ViewModelFactory viewModel = {});

  const Route* page(const QString& id) const;
  const Route* dialog(const QString& id) const;
  QStringList pageIds() const;
  QStringList dialogIds() const;

  // The QML files are built into the program under this prefix.
  static QUrl resource(const QString& path) { return QUrl(QStringLiteral("qrc:/kestrow/") + path); }

 private:
  std::map<QString, Route> _pages;
  std::map<QString, Route> _dialogs;
};

}  // namespace kestrow
