#include "bridge/navigator.h"

#include "core/runtime/logger.h"

namespace kestrow {
namespace {
const Logger& log() {
  return Logger::named("Navigator");
}
}  // namespace

Navigator::Navigator(QObject* parent) : QObject(parent) {}

void Navigator::registerPage(const QString& name, const QUrl& url) {
  _pages[name] = url;
}

void Navigator::registerDialog(const QString& name, const QUrl& url) {
  _dialogs[name] = url;
}

QString Navigator::topRouteName() const {
  return _stack.empty() ? QString() : _stack.back();
}

QStringList Navigator::routeNames() const {
  return QStringList(_stack.begin(), _stack.end());
}

void Navigator::push(const QString& name, const QVariantMap& args) {
  auto it = _pages.find(name);
  if (it == _pages.end()) {
    log().warning("Unknown page " + name.toStdString());
    return;
  }
  _stack.push_back(name);
  emit pushRequested(it->second, name, args);
  emit stackChanged();
}

void Navigator::replace(const QString& name, const QVariantMap& args) {
  auto it = _pages.find(name);
  if (it == _pages.end()) {
    log().warning("Unknown page " + name.toStdString());
    return;
  }
  if (_stack.empty()) {
    push(name, args);
    return;
  }
  _stack.back() = name;
  emit replaceRequested(it->second, name, args);
  emit stackChanged();
}

void Navigator::popUntil(const QString& name) {
  for (auto i = _stack.size(); i-- > 0;) {
    if (_stack[i] != name) continue;
    if (i + 1 == _stack.size()) return;
    _stack.resize(i + 1);
    emit popRequested(static_cast<int>(_stack.size()));
    emit stackChanged();
    return;
  }
}

void Navigator::pop() {
  // The root page is never popped: the window would be left empty.
  if (_stack.size() <= 1) return;
  _stack.pop_back();
  emit popRequested(static_cast<int>(_stack.size()));
  emit stackChanged();
}

void Navigator::closePage(const QString& name) {
  for (auto i = _stack.size(); i-- > 1;) {
    if (_stack[i] != name) continue;
    _stack.erase(_stack.begin() + static_cast<std::ptrdiff_t>(i));
    emit removeRequested(static_cast<int>(i));
    emit stackChanged();
    return;
  }
}

void Navigator::showDialog(const QString& name, const QVariantMap& args, DialogAnswer onAnswer) {
  auto it = _dialogs.find(name);
  if (it == _dialogs.end()) {
    log().warning("Unknown dialog " + name.toStdString());
    if (onAnswer) onAnswer(QVariant());
    return;
  }
  const int id = _nextDialogId++;
  _pendingDialogs[id] = std::move(onAnswer);
  emit dialogRequested(id, it->second, args);
}

void Navigator::answerDialog(int id, const QVariant& answer) {
  auto it = _pendingDialogs.find(id);
  if (it == _pendingDialogs.end()) return;  // each dialog answers once
  auto callback = std::move(it->second);
  _pendingDialogs.erase(it);
  if (callback) callback(answer);
}

void Navigator::toast(const QString& text) {
  emit toastRequested(text);
}

}  // namespace kestrow
