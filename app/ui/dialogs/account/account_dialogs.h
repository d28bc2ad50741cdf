#pragma once

#include <QObject>

namespace kestrow {

class AccountFeature;
class CoreLoop;
class RouteTable;

struct AccountDialogsDeps {
  CoreLoop* loop = nullptr;
  AccountFeature* feature = nullptr;
};

// The consent sheet's links go through the core (a network check first, then the in-app page).
class ConsentSheetViewModel : public QObject {
  Q_OBJECT
 public:
  ConsentSheetViewModel(CoreLoop* loop, AccountFeature* feature, QObject* parent = nullptr)
      : QObject(parent), _loop(loop), _feature(feature) {}

  // 0 the user agreement, 1 the privacy policy.
  Q_INVOKABLE void openDocument(int which);

 private:
  CoreLoop* _loop;
  AccountFeature* _feature;
};

// LoginErrorDialog, LogoffDialog and AgreeAgreementDialog.
void registerAccountDialogs(RouteTable& routes, AccountDialogsDeps deps);

}  // namespace kestrow
