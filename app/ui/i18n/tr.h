#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTranslator>
#include <QVariantMap>
#include <memory>

#include "core/i18n/translations.h"
#include "core/runtime/subscription.h"
#include "i18n/table_translator.h"

class QQmlEngine;

namespace kestrow {

class LocaleSettings;

// The text tables for QML, as the singleton `Tr` of the module "Kestrow":
//
//   text: Tr.t("general.cancel")
//   text: Tr.t("sendTab.selection.files", {count: n})
//   text: Tr.t("receivePage.subTitle", {count: n})        // plural texts pick their form by count
//   text: qsTr("general.cancel")                           // the same table through Qt's translator
//   text: Tr.isolated(page.vm.destination)                  // a value shown on its own
//   text: Tr.line(Tr.t("receive_select_method_page.tip_install")           // one line of texts
//                 + "<a href='x'>" + Tr.t("receive_select_method_page.share_link") + "</a>")
//
// In a right-to-left language the values filled into a text, and those shown on their own through
// `isolated`, are isolated runs (BidiText), so that numbers, sizes and paths keep their order; in a
// left-to-right language `isolated` gives the value unchanged. A text the right-to-left language
// lacks, shown in English, is a left-to-right run of its own (TableTranslator::shown).
//
// `t` is a property holding a function rather than a method, so that every binding that calls it
// depends on the property and re-evaluates when the locale changes; a plain method call would leave
// the screen in the old language. qsTr bindings are refreshed through QQmlEngine::retranslate().
// Lives on the GUI thread; locale changes may come from any thread and are carried over to it. The
// application's layout direction (QGuiApplication::layoutDirection) follows the language, and so do
// Qt's own texts (its file dialog, its standard buttons), from the translations Qt installs.
class Tr : public QObject {
  Q_OBJECT
  Q_PROPERTY(QJSValue t READ t NOTIFY changed)
  Q_PROPERTY(QJSValue isolated READ isolated NOTIFY changed)
  Q_PROPERTY(int revision READ revision NOTIFY changed)
  Q_PROPERTY(QString language READ language NOTIFY changed)
  Q_PROPERTY(QString imageLanguage READ imageLanguage NOTIFY changed)
  Q_PROPERTY(QString appName READ appName NOTIFY changed)
  // True for the right-to-left languages (Arabic, Persian, Hebrew, Urdu): the root window mirrors
  // its whole layout through LayoutMirroring while this holds.
  Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)

 public:
  explicit Tr(LocaleSettings& settings, QObject* parent = nullptr);
  ~Tr() override;

  // Registers this object as the QML singleton `Tr` (import Kestrow), installs the translator behind
  // qsTr, and keeps `engine` retranslated on every change of locale.
  void attach(QQmlEngine& engine);

  QJSValue t();
  QJSValue isolated();
  int revision() const { return _revision; }
  QString language() const;
  QString imageLanguage() const;
  QString appName() const;
  bool rightToLeft() const;

  // What `t` calls. A plural key takes its count from args.count.
  Q_INVOKABLE QString text(const QString& key, const QVariantMap& args = {}) const;
  Q_INVOKABLE QString plural(const QString& key, qint64 count, const QVariantMap& args = {}) const;
  Q_INVOKABLE QStringList list(const QString& key) const;
  // What `isolated` calls.
  Q_INVOKABLE QString isolate(const QString& value) const;
  // A line composed of several texts and the markup between them: the English texts the language
  // lacks that stand side by side read as one left-to-right run (TableTranslator::joined).
  Q_INVOKABLE QString line(const QString& composed) const;

 signals:
  void changed();

 private:
  void show(std::shared_ptr<const Translations> table);
  // The application's layout direction follows the language shown.
  void applyLayoutDirection() const;
  // Qt's own texts in the language shown, once attached; Qt's English where it has none in it.
  void showQtTexts();

  LocaleSettings& _settings;
  std::shared_ptr<const Translations> _table;
  TableTranslator _translator;
  QTranslator _qtTranslator;
  bool _attached = false;
  QPointer<QQmlEngine> _engine;
  QJSValue _t;
  QJSValue _isolated;
  int _revision = 0;
  Subscription _subscription;
};

}  // namespace kestrow
