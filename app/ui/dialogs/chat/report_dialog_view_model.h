#pragma once

#include <QObject>
#include <QVariantList>
#include <functional>

#include "core/features/chat/report_form.h"

namespace kestrow {

// The report dialog: the three ticks and Report. `toast` shows a text by its key.
class ReportDialogViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList ticks READ ticks NOTIFY ticksChanged)

 public:
  using Toast = std::function<void(const char* key)>;
  explicit ReportDialogViewModel(Toast toast, std::function<bool()> networkUp = {},
                                 QObject* parent = nullptr);

  QVariantList ticks() const;
  Q_INVOKABLE void toggle(int reason);
  Q_INVOKABLE void submit();

 signals:
  void ticksChanged();
  // The report was taken: the dialog closes.
  void done();

 private:
  ReportForm _form;
  Toast _toast;
  std::function<bool()> _networkUp;
};

}  // namespace kestrow
