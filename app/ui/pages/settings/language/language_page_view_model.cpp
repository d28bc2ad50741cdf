/*
 * Lists the language choices from the locale settings with the stored locale marked, and stores a
 * new choice on the core loop. A settings mirror keeps `_stored` in step and emits `changed` only
 * when the locale itself changes, not for other settings. `choose` maps a row to a locale, runs
 * the choice on the loop and carries the resulting title back to the GUI thread through
 * `titleChosen`.
 */
#include "pages/settings/language/language_page_view_model.h"

#include <QPointer>

#include "bridge/gui_executor.h"
#include "bridge/navigator.h"
#include "core/features/settings/language_choice.h"
#include "core/runtime/core_loop.h"

namespace kestrow {

LanguagePageViewModel::LanguagePageViewModel(CoreLoop* loop, Navigator* navigator,
                                             const LocaleSettings* locales, LanguageChoice* choice,
                                             Notifier<SettingsState>* settings, QObject* parent)
    : QObject(parent), _loop(loop), _navigator(navigator), _locales(locales), _choice(choice) {
  if (_loop && settings) {
    _mirror = std::make_unique<StateMirror<SettingsState>>(*_loop, *settings);
    _stored = _mirror->state()->locale;
    connect(_mirror.get(), &StateMirrorBase::changed, this, [this] {
      if (_mirror->state()->locale == _stored) return;
      _stored = _mirror->state()->locale;
      emit changed();
    });
  }
}

LanguagePageViewModel::~LanguagePageViewModel() = default;

QVariantList LanguagePageViewModel::rows() const {
  QVariantList out;
  if (!_locales) return out;
  for (const auto& row : LanguageChoice::rows(*_locales, _stored)) {
    out << QVariantMap{{"name", row.locale ? QString::fromStdString(row.name) : QString()},
                       {"selected", row.selected}};
  }
  return out;
}

void LanguagePageViewModel::choose(int row) {
  // Row 0 is the device entry (no locale) and rows 1 to kAppLocaleCount map to allAppLocales()[row
  // - 1], so row 1 is the first locale.
  if (!_loop || !_choice || row < 0 || row > static_cast<int>(kAppLocaleCount)) return;
  std::optional<AppLocale> locale;
  if (row > 0) locale = allAppLocales()[static_cast<std::size_t>(row - 1)];
  // The QPointer drops the title if the page is destroyed before the loop answers.
  QPointer<LanguagePageViewModel> self(this);
  _loop->post([choice = _choice, locale, self] {
    const auto title = QString::fromStdString(choice->choose(locale));
    guiExecutor()([self, title] {
      if (self) emit self->titleChosen(title);
    });
  });
}

void LanguagePageViewModel::back() {
  if (_navigator) _navigator->pop();
}

}  // namespace kestrow
