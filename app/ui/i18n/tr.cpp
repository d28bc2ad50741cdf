/*
 * Serves the current text table to QML. Each locale change reaches the GUI thread, swaps the
 * shared table, bumps the revision, sets the layout direction and Qt's own catalogue, signals
 * changed() and retranslates the engine. Lookups read whichever table show() last stored and pass
 * the result through TableTranslator::shown.
 */
#include "i18n/tr.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlEngine>

#include "core/i18n/bidi_text.h"
#include "core/i18n/locale_settings.h"

namespace kestrow {
namespace {

QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Turns QML arguments into TextArgs; names owns the key strings and is reserved to the map's size
// so no push moves an earlier entry, and callers keep it alive while the result is used.
std::vector<TextArg> toArgs(const QVariantMap& args, std::vector<std::string>& names) {
  names.clear();
  names.reserve(static_cast<std::size_t>(args.size()));
  std::vector<TextArg> result;
  for (auto it = args.begin(); it != args.end(); ++it) {
    names.push_back(it.key().toStdString());
    // Whole numbers arrive as doubles from JavaScript; write them without a fraction.
    const QVariant& value = it.value();
    bool whole = false;
    const qint64 number = value.toLongLong(&whole);
    const bool isNumber = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
                          value.typeId() == QMetaType::LongLong;
    // Example: 3.0 from JavaScript passes the whole and round-trip tests as the integer 3 and
    // prints "3"; 2.5 fails them and prints "2.5"; a bool or string is not a listed number type
    // and goes out as text.
    if (isNumber && whole && value.toDouble() == static_cast<double>(number)) {
      result.emplace_back(names.back(), number);
    } else {
      result.emplace_back(names.back(), value.toString().toStdString());
    }
  }
  return result;
}

}  // namespace

Tr::Tr(LocaleSettings& settings, QObject* parent)
    : QObject(parent), _settings(settings), _table(settings.currentTranslations()), _translator(settings) {
  _subscription = _settings.subscribe([this](AppLocale, const std::shared_ptr<const Translations>& table) {
    // Runs directly when the change comes from the GUI thread, else queued onto it.
    QMetaObject::invokeMethod(this, [this, table] { show(table); });
  });
  applyLayoutDirection();
}

Tr::~Tr() {
  // The subscription goes first so no locale change is handed to this object during teardown, then
  // both translators leave the application, which would otherwise keep pointers to these members.
  _subscription.reset();
  QCoreApplication::removeTranslator(&_qtTranslator);
  QCoreApplication::removeTranslator(&_translator);
}

void Tr::attach(QQmlEngine& engine) {
  _engine = &engine;
  // CppOwnership keeps the QML engine from deleting the singleton; the cached functions are
  // cleared so they are rebuilt against this engine.
  QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
  qmlRegisterSingletonInstance("Kestrow", 1, 0, "Tr", this);
  QCoreApplication::installTranslator(&_translator);
  _attached = true;
  showQtTexts();
  _t = QJSValue();
  _isolated = QJSValue();
}

QJSValue Tr::t() {
  // Built once and cached; bindings still re-run on changed() because the property notifies, and
  // an absent args becomes an empty map.
  if (_t.isUndefined()) {
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return {};
    const QJSValue make =
        engine->evaluate(QStringLiteral("(function (tr) { return function (key, args) { return tr.text(key, "
                                        "args === undefined ? {} : args) } })"));
    _t = make.call({engine->newQObject(this)});
  }
  return _t;
}

QJSValue Tr::isolated() {
  if (_isolated.isUndefined()) {
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return {};
    const QJSValue make = engine->evaluate(QStringLiteral(
        "(function (tr) { return function (value) { "
        "return tr.isolate(value === undefined || value === null ? \"\" : String(value)) } })"));
    _isolated = make.call({engine->newQObject(this)});
  }
  return _isolated;
}

QString Tr::isolate(const QString& value) const {
  if (!rightToLeft()) return value;
  return QString::fromStdString(BidiText::standalone(value.toStdString()));
}

QString Tr::line(const QString& composed) const {
  return TableTranslator::joined(composed);
}

void Tr::show(std::shared_ptr<const Translations> table) {
  // Identical table pointers mean nothing changed; otherwise the revision, layout direction and
  // Qt's catalogue are updated before changed() and retranslate(), so bindings read the new state.
  if (table == _table) return;
  _table = std::move(table);
  ++_revision;
  applyLayoutDirection();
  showQtTexts();
  emit changed();
  if (_engine) _engine->retranslate();
}

QString Tr::language() const {
  return toQString(languageTag(_table->locale()));
}
QString Tr::imageLanguage() const {
  return toQString(_table->imageLanguage());
}
QString Tr::appName() const {
  return toQString(_table->appName());
}

bool Tr::rightToLeft() const {
  return BidiText::isRightToLeft(_table->locale());
}

void Tr::applyLayoutDirection() const {
  QGuiApplication::setLayoutDirection(rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

void Tr::showQtTexts() {
  if (!_attached) return;
  // Taken out first so that only a catalogue that loads for the new language is installed again.
  QCoreApplication::removeTranslator(&_qtTranslator);
  // Qt's catalogue of the language ("qt_ar.qm" loads Qt's modules' own); a language Qt has none for
  // leaves the translator empty, and Qt's English shows.
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (_qtTranslator.load(QLocale(language()), QStringLiteral("qt"), QStringLiteral("_"), folder)) {
    QCoreApplication::installTranslator(&_qtTranslator);
  }
}

QString Tr::text(const QString& key, const QVariantMap& args) const {
  const std::string path = key.toStdString();
  if (_table->kind(path) == TextEntry::Kind::plural) {
    // A plural key takes its count from args.count; a missing or non-numeric count reads as 0.
    return plural(key, args.value(QStringLiteral("count")).toLongLong(), args);
  }
  if (args.isEmpty()) return TableTranslator::shown(*_table, path, toQString(_table->text(path)));
  std::vector<std::string> names;
  return TableTranslator::shown(*_table, path,
                                QString::fromStdString(_table->text(path, toArgs(args, names))));
}

QString Tr::plural(const QString& key, qint64 count, const QVariantMap& args) const {
  const std::string path = key.toStdString();
  std::vector<std::string> names;
  return TableTranslator::shown(*_table, path,
                                QString::fromStdString(_table->plural(path, count, toArgs(args, names))));
}

QStringList Tr::list(const QString& key) const {
  QStringList result;
  for (const auto& word : _table->list(key.toStdString())) result.push_back(QString::fromStdString(word));
  return result;
}

}  // namespace kestrow
