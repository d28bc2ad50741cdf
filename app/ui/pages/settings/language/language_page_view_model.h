#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>

#include "bridge/state_mirror.h"
#include "core/persistence/settings_state.h"

namespace kestrow {

class CoreLoop;
class LanguageChoice;
class LocaleSettings;
class Navigator;

// The language page: the device entry and one row per locale, the stored choice checked. A tap stores
// the choice and switches the texts on the core loop; `titleChosen` then carries the window's title.
class LanguagePageViewModel : public QObject {
  Q_OBJECT
  // Each row: {name, selected}; the first row is the device entry (its name is empty: the page shows
  // "System" in the current language).
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

 public:
  LanguagePageViewModel(CoreLoop* loop, Navigator* navigator, const LocaleSettings* locales,
                        LanguageChoice* choice, Notifier<SettingsState>* settings, QObject* parent = nullptr);
  ~LanguagePageViewModel() override;

  QVariantList rows() const;

  Q_INVOKABLE void choose(int row);
  Q_INVOKABLE void back();

 signals:
  void changed();
  void titleChosen(const QString& title);

 private:
  CoreLoop* _loop;
  Navigator* _navigator;
  const LocaleSettings* _locales;
  LanguageChoice* _choice;
  std::unique_ptr<StateMirror<SettingsState>> _mirror;
  std::optional<AppLocale> _stored;
};

}  // namespace kestrow
