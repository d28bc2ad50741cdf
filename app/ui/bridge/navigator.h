#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "bridge/route_table.h"

namespace kestrow {

// The navigator that logic drives: a stack of named pages shown by the root StackView, modal dialogs
// with answers, and toasts. Lives on the GUI thread; the core reaches it through UiPortImpl.
//
// Each opening of a page or dialog gets a fresh view model from the route table, made from the route's
// arguments and passed to the view as its one property `vm`; a route without a view model passes its
// arguments to the view as its properties. Either way a view is handed only what it declares: a value
// for a property it lacks would be refused by the engine with a warning on every opening. The root view hands
// the created view back through adoptViewModel(), and from then on the view owns its view model: it goes when
// the page is popped, replaced or removed, after its leaving transition, so no binding ever sees it vanish
// while the page is still on screen.
class Navigator : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString topRouteName READ topRouteName NOTIFY stackChanged)
  Q_PROPERTY(int depth READ depth NOTIFY stackChanged)

 public:
  using DialogAnswer = std::function<void(const QVariant& answer)>;

  // The table must outlive the navigator.
  explicit Navigator(const RouteTable& routes, QObject* parent = nullptr);
  ~Navigator() override;

  const RouteTable& routes() const { return _routes; }
  QString topRouteName() const;
  int depth() const { return static_cast<int>(_stack.size()); }
  QStringList routeNames() const;

  Q_INVOKABLE void push(const QString& name, const QVariantMap& args = {});
  Q_INVOKABLE void replace(const QString& name, const QVariantMap& args = {});
  Q_INVOKABLE void popUntil(const QString& name);
  Q_INVOKABLE void pop();
  void closePage(const QString& name);
  // Removes the one page that was opened with this view model, wherever it is in the stack, so a
  // page can close itself without touching another page of the same route.
  void closePageOf(const QObject* viewModel);

  void showDialog(const QString& name, const QVariantMap& args, DialogAnswer onAnswer);
  Q_INVOKABLE void answerDialog(int id, const QVariant& answer);
  Q_INVOKABLE void toast(const QString& text);

  // For the home page: the view of the tab whose route is `route` ({"url", "vm"}), built as any page
  // is, from the route's QML file and view-model factory. The view model belongs to `owner` (the
  // tab's loader, which keeps the tab as long as the home page). Empty when no page has that route.
  Q_INVOKABLE QVariantMap tabView(const QString& route, QObject* owner);

  // For the root view: `view` was created for the latest request and takes ownership of the view model
  // in its `vm` property. A null view (the QML failed to load) leaves the view model with the navigator
  // until its page leaves the stack or its dialog is answered.
  Q_INVOKABLE void adoptViewModel(QObject* view);

 signals:
  void stackChanged();
  // For the root view: perform these on the StackView. `properties` holds the view model as `vm`, or
  // the arguments for a route without one.
  void pushRequested(const QUrl& url, const QString& name, const QVariantMap& properties);
  void replaceRequested(const QUrl& url, const QString& name, const QVariantMap& properties);
  void popRequested(int newDepth);
  // StackView cannot drop a page from the middle: pop down to the page below `index`, then push again
  // the pages of `pagesAbove` (each {url, properties}), whose view models carry their state over.
  void removeRequested(int index, const QVariantList& pagesAbove);
  void dialogRequested(int id, const QUrl& url, const QVariantMap& properties);
  void toastRequested(const QString& text);

 private:
  struct Entry {
    QString name;
    QVariantMap properties;  // to open the page again
    QPointer<QObject> viewModel;
  };
  struct PendingDialog {
    DialogAnswer onAnswer;
    QPointer<QObject> viewModel;
  };

  // Builds the route's view model (held here until a view adopts it) and the view's properties.
  QVariantMap open(const RouteTable::Route& route, const QVariantMap& args, QPointer<QObject>& viewModel);
  // Destroys a view model no view has adopted; one that was adopted goes with its view.
  void dropUnadopted(QObject* viewModel);
  void dropEntries(std::size_t from);
  // Removes the stack entry at `i` (never the root) and has the view follow.
  void removeAt(std::size_t i);
  // Takes an adopted view model back from its view, which is about to go.
  void reclaim(QObject* viewModel);

  const RouteTable& _routes;
  std::vector<Entry> _stack;
  std::vector<std::unique_ptr<QObject>> _unadopted;
  std::map<int, PendingDialog> _pendingDialogs;
  int _nextDialogId = 1;
};

}  // namespace kestrow
