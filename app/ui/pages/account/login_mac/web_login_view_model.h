#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "core/features/account/web_login_flow.h"

namespace kestrow {

class CoreLoop;
class Navigator;

// The web log-in page: the maker's log-in page in the web view, and the decision for each of its
// navigations. The decision is made here, on the GUI thread, by the flow's plain rule; only the
// log-in itself goes to the core.
class WebLoginViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString url READ url CONSTANT)
  // The address could be loaded at all (an empty or malformed one leaves the view empty).
  Q_PROPERTY(bool loadable READ loadable CONSTANT)

 public:
  WebLoginViewModel(CoreLoop* loop, std::shared_ptr<WebLoginFlow> flow, Navigator* navigator, QString url,
                    QObject* parent = nullptr);
  ~WebLoginViewModel() override;

  QString url() const { return _url; }
  bool loadable() const;

  // True: let the web view go on. False for the success page, whose log-in then runs.
  Q_INVOKABLE bool acceptNavigation(const QString& url);
  Q_INVOKABLE void close();

 private:
  CoreLoop* _loop;
  std::shared_ptr<WebLoginFlow> _flow;
  Navigator* _navigator;
  QString _url;
};

}  // namespace kestrow
