#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace kestrow {

// UpdateTipDialog's notice (its text, and whether it is forced) and its one action: the update
// button opens the notice's download address in the desktop's browser (http and https addresses
// only) and leaves the dialog open.
class UpdateTipDialogVm : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString content READ content CONSTANT)
  Q_PROPERTY(bool forced READ forced CONSTANT)

 public:
  using OpenUrl = std::function<void(const QString& url)>;
  struct Notice {
    QString content;
    bool forced = false;
    QString downloadUrl;
  };

  UpdateTipDialogVm(Notice notice, OpenUrl openUrl, QObject* parent = nullptr)
      : QObject(parent), _notice(std::move(notice)), _openUrl(std::move(openUrl)) {}
  // The download helper of the upgrade library comes into existence when the dialog goes away.
  ~UpdateTipDialogVm() override;

  QString content() const { return _notice.content; }
  bool forced() const { return _notice.forced; }
  Q_INVOKABLE void openUpdatePage();

 private:
  Notice _notice;
  OpenUrl _openUrl;
};

}  // namespace kestrow
