#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <map>
#include <vector>

namespace kestrow {

// The navigator that logic drives: a stack of named pages shown by the root StackView, modal dialogs
// with answers, and toasts. Lives on the GUI thread; the core reaches it through UiPortImpl.
class Navigator : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString topRouteName READ topRouteName NOTIFY stackChanged)
  Q_PROPERTY(int depth READ depth NOTIFY stackChanged)

 public:
  using DialogAnswer = std::function<void(const QVariant& answer)>;

  explicit Navigator(QObject* parent = nullptr);

  // Pages and dialogs are QML files under the app's resources, found by name.
  void registerPage(const QString& name, const QUrl& url);
  void registerDialog(const QString& name, const QUrl& url);

  QString topRouteName() const;
  int depth() const { return static_cast<int>(_stack.size()); }
  QStringList routeNames() const;

  Q_INVOKABLE void push(const QString& name, const QVariantMap& args = {});
  Q_INVOKABLE void replace(const QString& name, const QVariantMap& args = {});
  Q_INVOKABLE void popUntil(const QString& name);
  Q_INVOKABLE void pop();
  void closePage(const QString& name);

  void showDialog(const QString& name, const QVariantMap& args, DialogAnswer onAnswer);
  Q_INVOKABLE void answerDialog(int id, const QVariant& answer);
  Q_INVOKABLE void toast(const QString& text);

 signals:
  void stackChanged();
  // For the root view: perform these on the StackView.
  void pushRequested(const QUrl& url, const QString& name, const QVariantMap& args);
  void replaceRequested(const QUrl& url, const QString& name, const QVariantMap& args);
  void popRequested(int newDepth);
  void removeRequested(int index);
  void dialogRequested(int id, const QUrl& url, const QVariantMap& args);
  void toastRequested(const QString& text);

 private:
  std::map<QString, QUrl> _pages;
  std::map<QString, QUrl> _dialogs;
  std::vector<QString> _stack;
  std::map<int, DialogAnswer> _pendingDialogs;
  int _nextDialogId = 1;
};

}  // namespace kestrow
