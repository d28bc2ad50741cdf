/*
 * Keeps the page stack and the pending dialogs in step with the QML root view: each method changes
 * its own record first, then emits a signal for the view to perform. View models made by open()
 * wait in _unadopted until adoptViewModel() hands them to their view. dropUnadopted() destroys one
 * that no view took, and reclaim() takes one back when its view is about to be rebuilt. Dialog
 * answers are matched to their callbacks through _pendingDialogs by a numeric id.
 */
#include "bridge/navigator.h"

#include <QQmlEngine>
#include <algorithm>

#include "core/runtime/logger.h"

namespace kestrow {
namespace {
const Logger& navigatorLog() {
  return Logger::named("Navigator");
}
}  // namespace

Navigator::Navigator(const RouteTable& routes, QObject* parent) : QObject(parent), _routes(routes) {}

Navigator::~Navigator() = default;

QString Navigator::topRouteName() const {
  return _stack.empty() ? QString() : _stack.back().name;
}

QStringList Navigator::routeNames() const {
  QStringList out;
  for (const auto& entry : _stack) out << entry.name;
  return out;
}

// When the factory returns a null view model, the result is empty properties and `viewModel` stays
// null.
QVariantMap Navigator::open(const RouteTable::Route& route, const QVariantMap& args,
                            QPointer<QObject>& viewModel) {
  if (!route.viewModel) return args;
  // The arguments are the view model's: the view reads them through it.
  auto made = route.viewModel(args);
  if (!made) return {};
  // QML never collects it: it belongs to us, then to its view.
  QQmlEngine::setObjectOwnership(made.get(), QQmlEngine::CppOwnership);
  viewModel = made.get();
  QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(made.get())}};
  // It is held here so that it is destroyed if its view never adopts it.
  _unadopted.push_back(std::move(made));
  return properties;
}

// Unlike open(), this parents the view model to `owner` at once, so it never enters _unadopted.
QVariantMap Navigator::tabView(const QString& route, QObject* owner) {
  const auto* page = _routes.page(route);
  if (!page || !owner) return {};
  QVariantMap view{{QStringLiteral("url"), page->qml}};
  if (!page->viewModel) return view;
  auto made = page->viewModel({});
  if (!made) return view;
  QQmlEngine::setObjectOwnership(made.get(), QQmlEngine::CppOwnership);
  made->setParent(owner);
  view.insert(QStringLiteral("vm"), QVariant::fromValue(made.release()));
  return view;
}

void Navigator::adoptViewModel(QObject* view) {
  if (!view) return;
  auto* viewModel = view->property("vm").value<QObject*>();
  auto it = std::find_if(_unadopted.begin(), _unadopted.end(),
                         [viewModel](const auto& held) { return held.get() == viewModel; });
  // A vm not held here, because it was already adopted or came from tabView(), is left as it is.
  if (it == _unadopted.end()) return;
  it->release()->setParent(view);
  _unadopted.erase(it);
}

void Navigator::dropUnadopted(QObject* viewModel) {
  if (!viewModel) return;
  std::erase_if(_unadopted, [viewModel](const auto& held) { return held.get() == viewModel; });
}

void Navigator::reclaim(QObject* viewModel) {
  // One without a parent was never adopted and is still held here.
  if (!viewModel || !viewModel->parent()) return;
  viewModel->setParent(nullptr);
  _unadopted.emplace_back(viewModel);
}

void Navigator::dropEntries(std::size_t from) {
  for (auto i = from; i < _stack.size(); ++i) dropUnadopted(_stack[i].viewModel);
  _stack.resize(from);
}

void Navigator::push(const QString& name, const QVariantMap& args) {
  const auto* route = _routes.page(name);
  if (!route) {
    navigatorLog().warning("Unknown page " + name.toStdString());
    return;
  }
  Entry entry{name, {}, {}};
  auto properties = open(*route, args, entry.viewModel);
  entry.properties = properties;
  _stack.push_back(std::move(entry));
  emit pushRequested(route->qml, name, properties);
  emit stackChanged();
}

void Navigator::replace(const QString& name, const QVariantMap& args) {
  const auto* route = _routes.page(name);
  if (!route) {
    navigatorLog().warning("Unknown page " + name.toStdString());
    return;
  }
  if (_stack.empty()) {
    push(name, args);
    return;
  }
  Entry entry{name, {}, {}};
  auto properties = open(*route, args, entry.viewModel);
  entry.properties = properties;
  // The old top's view model is destroyed here only if no view adopted it. An adopted one goes
  // with the replaced view.
  dropUnadopted(_stack.back().viewModel);
  _stack.back() = std::move(entry);
  emit replaceRequested(route->qml, name, properties);
  emit stackChanged();
}

void Navigator::popUntil(const QString& name) {
  // Searches from the top. With [home, list, detail, edit], popUntil("list") drops two entries and
  // requests depth 2. A name that is already on top, or absent, changes nothing.
  for (auto i = _stack.size(); i-- > 0;) {
    if (_stack[i].name != name) continue;
    if (i + 1 == _stack.size()) return;
    dropEntries(i + 1);
    emit popRequested(static_cast<int>(_stack.size()));
    emit stackChanged();
    return;
  }
}

void Navigator::pop() {
  // The root page is never popped: the window would be left empty.
  if (_stack.size() <= 1) return;
  dropEntries(_stack.size() - 1);
  emit popRequested(static_cast<int>(_stack.size()));
  emit stackChanged();
}

void Navigator::closePage(const QString& name) {
  // The loop stops before index 0, so the root is never closed. The topmost page with the name is
  // the one taken.
  for (auto i = _stack.size(); i-- > 1;) {
    if (_stack[i].name == name) return removeAt(i);
  }
}

void Navigator::removeAt(std::size_t i) {
  dropUnadopted(_stack[i].viewModel);
  _stack.erase(_stack.begin() + static_cast<std::ptrdiff_t>(i));
  // The pages above move down one place and are pushed again. Their adopted view models are taken
  // back first so that the new views can adopt them.
  QVariantList above;
  for (auto j = i; j < _stack.size(); ++j) {
    reclaim(_stack[j].viewModel);
    // Each stacked name was found in the table when it was pushed, so page() is not null here.
    above << QVariantMap{{QStringLiteral("url"), _routes.page(_stack[j].name)->qml},
                         {QStringLiteral("properties"), _stack[j].properties}};
  }
  emit removeRequested(static_cast<int>(i), above);
  emit stackChanged();
}

void Navigator::closePageOf(const QObject* viewModel) {
  if (!viewModel) return;
  for (auto i = _stack.size(); i-- > 1;) {
    if (_stack[i].viewModel != viewModel) continue;
    // On top it leaves as any page does, with its transition.
    if (i + 1 == _stack.size()) return pop();
    return removeAt(i);
  }
}

// An unknown dialog answers at once with a null QVariant, so the caller's continuation still runs.
void Navigator::showDialog(const QString& name, const QVariantMap& args, DialogAnswer onAnswer) {
  const auto* route = _routes.dialog(name);
  if (!route) {
    navigatorLog().warning("Unknown dialog " + name.toStdString());
    if (onAnswer) onAnswer(QVariant());
    return;
  }
  const int id = _nextDialogId++;
  PendingDialog pending{std::move(onAnswer), {}};
  auto properties = open(*route, args, pending.viewModel);
  _pendingDialogs[id] = std::move(pending);
  emit dialogRequested(id, route->qml, properties);
}

void Navigator::answerDialog(int id, const QVariant& answer) {
  auto it = _pendingDialogs.find(id);
  if (it == _pendingDialogs.end()) return;  // each dialog answers once
  // The entry is erased before the callback runs, so the callback may open another dialog, and a
  // second answer for this id is ignored.
  auto pending = std::move(it->second);
  _pendingDialogs.erase(it);
  dropUnadopted(pending.viewModel);
  if (pending.onAnswer) pending.onAnswer(answer);
}

void Navigator::toast(const QString& text) {
  emit toastRequested(text);
}

}  // namespace kestrow
