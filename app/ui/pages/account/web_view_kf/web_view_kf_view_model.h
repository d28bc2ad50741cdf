#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "core/features/account/web_page_host_lock.h"
#include "core/features/account/web_page_progress.h"

namespace kestrow {

class Navigator;

// The in-app web page: its title and address, the creeping progress bar, and the customer-service
// host lock that sends links to other hosts to the desktop's browser.
class WebViewKfViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString url READ url CONSTANT)
  // What the bar shows: 0 (no bar) once a page has finished.
  Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

 public:
  // Hands an address to the desktop's browser.
  using OpenOutside = std::function<void(const QString& url)>;

  WebViewKfViewModel(Navigator* navigator, QString title, QString url, WebPageHostLock lock,
                     OpenOutside openOutside, QObject* parent = nullptr);
  ~WebViewKfViewModel() override;

  QString title() const { return _title; }
  QString url() const { return _url; }
  double progress() const { return _progress.shown(); }

  // True: the navigation goes on in the page. False: it was stopped (and opened outside when it is a
  // web address on another host).
  Q_INVOKABLE bool acceptNavigation(const QString& url);
  Q_INVOKABLE void pageStarted(const QString& url);
  Q_INVOKABLE void pageFinished();
  Q_INVOKABLE void close();

 signals:
  void progressChanged();

 private:
  void step();

  Navigator* _navigator;
  QString _title;
  QString _url;
  WebPageHostLock _lock;
  OpenOutside _openOutside;
  WebPageProgress _progress;
  QTimer _stepTimer;
  QTimer _settleTimer;
};

}  // namespace kestrow
