#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "core/features/send/send_tab_routes.h"
#include "core/runtime/subscription.h"

namespace kestrow {

class CoreLoop;
class EventBusUtil;
class FavoriteEditForm;
class Navigator;
class RouteTable;
class SendFeature;

// What the transfer dialogs need from the running app; empty members leave dialogs without a core
// (as the test that opens every route builds them).
struct SendDialogsDeps {
  CoreLoop* loop = nullptr;
  Navigator* navigator = nullptr;
  SendFeature* feature = nullptr;
  // Put on the clipboard by the share links.
  QString downloadPageUrl;
  // Where the help hears that a peer paired.
  EventBusUtil* events = nullptr;
};

// The find-device help: the pairing pages it opens, the share link, and its own end once a peer
// paired through one of them.
class HelpFindDeviceViewModel : public QObject {
  Q_OBJECT
 public:
  // `events`: where pairings are heard; none: the dialog stays until closed.
  HelpFindDeviceViewModel(Navigator* navigator, QString downloadPageUrl, EventBusUtil* events,
                          QObject* parent = nullptr);

  Q_INVOKABLE void shareApp();
  Q_INVOKABLE void pushQrCode();
  Q_INVOKABLE void pushPasswordCode();

 signals:
  void paired();

 private:
  Navigator* _navigator;
  QString _downloadPageUrl;
  Subscription _events;
};

// The favourite dialog over its form on the core loop: the fields, the busy and failed marks.
class FavoriteEditViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool editMode READ editMode CONSTANT)
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QString ip READ ip CONSTANT)
  Q_PROPERTY(QString port READ port CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)

 public:
  FavoriteEditViewModel(const SendDialogsDeps& deps, FavoriteEditArgs args, QObject* parent = nullptr);

  bool editMode() const { return _editMode; }
  QString name() const { return _name; }
  QString ip() const { return _ip; }
  QString port() const { return _port; }
  bool busy() const { return _busy; }
  bool failed() const { return _failed; }

  Q_INVOKABLE void confirm(const QString& name, const QString& ip, const QString& port);
  Q_INVOKABLE void remove();

 signals:
  void changed();
  void stored();

 private:
  SendDialogsDeps _deps;
  std::shared_ptr<FavoriteEditForm> _form;
  std::string _fingerprint;
  QString _alias;
  bool _editMode = false;
  QString _name;
  QString _ip;
  QString _port;
  bool _busy = false;
  bool _failed = false;
};

// The dialogs of sending and of a transfer, by name.
void registerSendDialogs(RouteTable& routes, SendDialogsDeps deps);

}  // namespace kestrow
