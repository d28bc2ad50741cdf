#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace kestrow {

// UpdateTipDialog's one action: the update button opens the notice's download address in the
// desktop's browser (http and https addresses only) and leaves the dialog open.
class UpdateTipDialogVm : public QObject {
  Q_OBJECT

 public:
  using OpenUrl = std::function<void(const QString& url)>;

  UpdateTipDialogVm(QString downloadUrl, OpenUrl openUrl, QObject* parent = nullptr)
      : QObject(parent), _downloadUrl(std::move(downloadUrl)), _openUrl(std::move(openUrl)) {}
  // The download helper of the upgrade library comes into existence when the dialog goes away.
  ~UpdateTipDialogVm() override;

  Q_INVOKABLE void openUpdatePage();

 private:
  QString _downloadUrl;
  OpenUrl _openUrl;
};

}  // namespace kestrow
