#pragma once

#include <QList>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QUrl>

namespace kestrow {

// What the shared view components compute, as the singleton `Widgets` of the module "Kestrow".
class WidgetsHelper : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Width classes: narrow below 700, desktop from 800, neither in between.
  Q_INVOKABLE static bool isMobile(double width);
  Q_INVOKABLE static bool isDesktop(double width);

  // The angle a rotating view advances every 33 ms tick for one full turn (6.28) in `turnMs`.
  Q_INVOKABLE static double rotationStep(int turnMs);

  // The picture of an asset path ("assets/img/ic_type_pdf.png"): the SVG or PNG of that name among
  // the application's pictures, or an empty URL when the build ships none.
  Q_INVOKABLE static QUrl asset(const QString& assetPath);
  // One of the program's drawings at an asset path ("assets/img/en/help_send_qr_code.png") in the
  // theme's colours (`colors`: AppTheme.pictureColors), drawn at the size the view asks for; a picture
  // that is no drawing as `asset` gives it; an empty URL when the build ships none.
  Q_INVOKABLE static QUrl themedPicture(const QString& assetPath, const QString& colors);
  // The picture of a file type by name ("pdf"), of a file by its name, of a device type by name.
  Q_INVOKABLE static QUrl fileTypeIcon(const QString& fileTypeName);
  Q_INVOKABLE static QUrl fileIcon(const QString& fileName);
  Q_INVOKABLE static QUrl deviceTypeIcon(const QString& deviceTypeName);

  // The words of a styled text without its markup ("<a href=\"share\">share it &gt;</a>" reads
  // "share it >"): the name a screen reader says for a line with a link.
  Q_INVOKABLE static QString plainText(const QString& styled);
  // A text put into a styled line as words, never as markup: &, < and > written as entities.
  Q_INVOKABLE static QString escaped(const QString& text);

  // The popups open over the pages of a window whose frames show, each declared by an item of the
  // tree under `root` (the window's content item): a page's QR code, menu or tip. Menus and tips are
  // `passing`: shown for a moment, not worth keeping under a cover.
  Q_INVOKABLE static QList<QObject*> shownPopups(QQuickItem* root);
  Q_INVOKABLE static bool passing(QObject* popup);

  Q_INVOKABLE static QString readableFileSize(qint64 bytes);
  Q_INVOKABLE static QString remainingTime(qint64 bytesPerSecond, qint64 remainingBytes);
};

}  // namespace kestrow
