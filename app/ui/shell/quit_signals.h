#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace kestrow {

// Turns SIGTERM and SIGINT into an orderly quit of the application's event loop (self-pipe: the
// signal handler only writes one byte).
class QuitSignals : public QObject {
  Q_OBJECT
 public:
  QuitSignals();
  ~QuitSignals() override;

 private:
  std::unique_ptr<QSocketNotifier> _notifier;
};

}  // namespace kestrow
