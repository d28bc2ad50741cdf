#pragma once

#include <QObject>
#include <QString>

namespace kestrow {

class CoreLoop;
class Navigator;

// The about page: the version line, and the network interfaces written to the log once it shows.
class AboutPageViewModel : public QObject {
  Q_OBJECT
  // "1.2.3 (45)".
  Q_PROPERTY(QString version READ version CONSTANT)

 public:
  AboutPageViewModel(CoreLoop* loop, Navigator* navigator, QObject* parent = nullptr);

  QString version() const;

  Q_INVOKABLE void firstFrame();
  Q_INVOKABLE void back();

 private:
  CoreLoop* _loop;
  Navigator* _navigator;
};

}  // namespace kestrow
