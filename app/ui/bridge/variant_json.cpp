/*
 * Converts between the Qt values QML hands over and nlohmann JSON for the core. fromVariant calls
 * convert, which dispatches on the QVariant's meta type and recurses through maps, lists, generic
 * iterables and QJSValue (through convertJs). Each nested level raises a depth counter that
 * checkDepth caps. An undefined value comes back as an empty optional: object members drop it and
 * array elements turn it into null. Anything with no JSON form raises UnconvertibleValue through
 * refuse, while toVariant and toVariantMap walk JSON back into QVariant trees.
 */
#include "bridge/variant_json.h"

#include <QAssociativeIterable>
#include <QDate>
#include <QDateTime>
#include <QJSValue>
#include <QJSValueIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSequentialIterable>
#include <QStringList>
#include <QTime>
#include <QUrl>
#include <cmath>
#include <optional>

namespace kestrow {
namespace {

using PlainJson = nlohmann::json;

// A JS object may hold itself; our own answers are a few levels deep at most.
constexpr int maxDepth = 64;

// Marked [[noreturn]] so that it can end branches of value-returning functions, such as the last
// line of convert.
[[noreturn]] void refuse(const QString& what) {
  throw UnconvertibleValue("cannot carry " + what.toStdString() + " across the bridge");
}

// Depth grows by one at each nested value, so a JS object that holds itself is refused at depth 65
// instead of recursing without end.
void checkDepth(int depth) {
  if (depth > maxDepth)
    refuse(QStringLiteral("a value nested deeper than %1 levels (a cycle?)").arg(maxDepth));
}

// JS has only doubles: 3 is 3.0 here, and must read as the integer it is.
PlainJson number(double value) {
  // NaN and the infinities have no JSON literal, so they are refused rather than written.
  if (!std::isfinite(value)) refuse(QStringLiteral("the number %1").arg(value));
  // Beyond 2^53 a double no longer represents every integer, so only whole values within that
  // range become int64. For example, 3.0 becomes 3, while 1e20 stays a double.
  constexpr double exactIntegers = 9007199254740992.0;  // 2^53
  if (std::trunc(value) == value && std::fabs(value) <= exactIntegers)
    return static_cast<std::int64_t>(value);
  return value;
}

PlainJson string(const QString& text) {
  return text.toStdString();
}

// Empty: undefined, which the caller leaves out or turns into null.
std::optional<PlainJson> convert(const QVariant& value, int depth);

std::optional<PlainJson> convertJs(const QJSValue& value, int depth) {
  checkDepth(depth);
  // Arrays, dates, errors, functions and wrapped QObjects are also JS objects, so each is tested
  // before the isObject branch; otherwise it would be walked as a plain property bag.
  if (value.isUndefined()) return std::nullopt;
  if (value.isNull()) return PlainJson(nullptr);
  if (value.isBool()) return PlainJson(value.toBool());
  if (value.isNumber()) return number(value.toNumber());
  if (value.isString()) return string(value.toString());
  if (value.isVariant()) return convert(value.toVariant(), depth + 1);
  if (value.isDate()) return convert(value.toDateTime(), depth + 1);
  if (value.isQObject()) refuse(QStringLiteral("a QObject (%1)").arg(value.toString()));
  if (value.isCallable()) refuse(QStringLiteral("a function"));
  if (value.isError() || value.isRegExp()) refuse(value.toString());
  if (value.isArray()) {
    PlainJson out = PlainJson::array();
    // Elements are read by index up to length, so a hole in a sparse array reads as undefined and
    // becomes null, as JSON.stringify writes it.
    const auto length = value.property(QStringLiteral("length")).toUInt();
    for (quint32 i = 0; i < length; ++i)
      out.push_back(convertJs(value.property(i), depth + 1).value_or(nullptr));
    return out;
  }
  if (value.isObject()) {
    PlainJson out = PlainJson::object();
    // The iterator visits the object's own properties; a member that converts to undefined is left
    // out.
    QJSValueIterator it(value);
    while (it.hasNext()) {
      it.next();
      if (auto member = convertJs(it.value(), depth + 1)) out[it.name().toStdString()] = std::move(*member);
    }
    return out;
  }
  // A value none of the checks above place falls back to its QVariant form, one level deeper.
  return convert(value.toVariant(), depth + 1);
}

PlainJson convertMap(const QVariantMap& map, int depth) {
  PlainJson out = PlainJson::object();
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (auto member = convert(it.value(), depth + 1)) out[it.key().toStdString()] = std::move(*member);
  }
  return out;
}

PlainJson convertList(const QVariantList& list, int depth) {
  PlainJson out = PlainJson::array();
  // An undefined element stays in place as null, which keeps the array's indices.
  for (const auto& element : list) out.push_back(convert(element, depth + 1).value_or(nullptr));
  return out;
}

std::optional<PlainJson> convert(const QVariant& value, int depth) {
  checkDepth(depth);
  if (!value.isValid()) return std::nullopt;
  // The switch handles the common scalar and container types by meta-type id; every other type
  // goes on to the generic checks below.
  const int type = value.metaType().id();
  switch (type) {
    case QMetaType::Nullptr:
      return PlainJson(nullptr);
    case QMetaType::Bool:
      return PlainJson(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
      // Signed integral types widen to long long and unsigned ones to unsigned long long, so no
      // integer passes through a double.
      return PlainJson(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
      return PlainJson(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return number(value.toDouble());
    case QMetaType::QString:
    case QMetaType::QChar:
      return string(value.toString());
    case QMetaType::QUrl:
      return string(value.toUrl().toString());
    case QMetaType::QDateTime:
      // Dates and times become ISO 8601 text, with milliseconds for the date-time and time forms.
      return string(value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QDate:
      return string(value.toDate().toString(Qt::ISODate));
    case QMetaType::QTime:
      return string(value.toTime().toString(Qt::ISODateWithMs));
    case QMetaType::QStringList: {
      PlainJson out = PlainJson::array();
      for (const auto& text : value.toStringList()) out.push_back(string(text));
      return out;
    }
    case QMetaType::QVariantList:
      return convertList(value.toList(), depth);
    case QMetaType::QVariantMap:
      return convertMap(value.toMap(), depth);
    case QMetaType::QVariantHash: {
      // The hash is copied into a QVariantMap so that its members go through the same code as a
      // map's.
      QVariantMap map;
      const auto hash = value.toHash();
      for (auto it = hash.begin(); it != hash.end(); ++it) map.insert(it.key(), it.value());
      return convertMap(map, depth);
    }
    case QMetaType::QJsonValue:
      // The QJsonValue and QJsonDocument wrappers convert through their variant form one level
      // deeper, while QJsonObject and QJsonArray go straight to the map and list paths.
      return convert(value.toJsonValue().toVariant(), depth + 1);
    case QMetaType::QJsonObject:
      return convertMap(value.toJsonObject().toVariantMap(), depth);
    case QMetaType::QJsonArray:
      return convertList(value.toJsonArray().toVariantList(), depth);
    case QMetaType::QJsonDocument:
      return convert(value.toJsonDocument().toVariant(), depth + 1);
    default:
      break;
  }
  // A QJSValue inside a QVariant is the form a JS object or array takes when it is passed to a
  // QVariant parameter.
  if (value.metaType() == QMetaType::fromType<QJSValue>()) return convertJs(value.value<QJSValue>(), depth);
  if (value.metaType().flags() & QMetaType::PointerToQObject) {
    refuse(QStringLiteral("a QObject (%1)").arg(QString::fromLatin1(value.metaType().name())));
  }
  // Other sequences and maps (QList<int>, std::vector<QString>, ...) as their elements.
  if (value.canConvert<QVariantMap>() && !value.canConvert<QString>()) {
    const auto map = value.value<QAssociativeIterable>();
    PlainJson out = PlainJson::object();
    for (auto it = map.begin(); it != map.end(); ++it) {
      const QVariant key = it.key();
      // JSON keys are text, so a map whose key cannot become a string is refused rather than
      // dropped.
      if (!key.canConvert<QString>()) refuse(QStringLiteral("a map keyed by %1").arg(key.metaType().name()));
      if (auto member = convert(it.value(), depth + 1))
        out[key.toString().toStdString()] = std::move(*member);
    }
    return out;
  }
  if (value.canConvert<QVariantList>() && !value.canConvert<QString>()) {
    PlainJson out = PlainJson::array();
    for (const auto& element : value.value<QSequentialIterable>())
      out.push_back(convert(element, depth + 1).value_or(nullptr));
    return out;
  }
  // Reached only when no case above matched; the error names the type.
  refuse(QStringLiteral("a value of type %1").arg(QString::fromLatin1(value.metaType().name())));
}

}  // namespace

PlainJson fromVariant(const QVariant& value) {
  // Conversion starts at depth 0, and an empty (undefined) result becomes JSON null.
  return convert(value, 0).value_or(nullptr);
}

QVariant toVariant(const PlainJson& json) {
  switch (json.type()) {
    case PlainJson::value_t::null:
    case PlainJson::value_t::discarded:
      // Null and discarded both become a QVariant holding nullptr, which QML reads as null.
      return QVariant::fromValue(nullptr);
    case PlainJson::value_t::boolean:
      return json.get<bool>();
    case PlainJson::value_t::number_integer:
      // Integers keep their 64-bit width and sign; for example, 3 arrives as qint64 3, not as a
      // double 3.0.
      return QVariant::fromValue(json.get<qint64>());
    case PlainJson::value_t::number_unsigned:
      return QVariant::fromValue(json.get<quint64>());
    case PlainJson::value_t::number_float:
      return json.get<double>();
    case PlainJson::value_t::string:
      return QString::fromStdString(json.get<std::string>());
    case PlainJson::value_t::array: {
      QVariantList out;
      for (const auto& element : json) out << toVariant(element);
      return out;
    }
    case PlainJson::value_t::object:
      return toVariantMap(json);
    case PlainJson::value_t::binary:
      break;
  }
  // Only binary values fall out of the switch and reach this throw.
  throw UnconvertibleValue("cannot carry binary JSON across the bridge");
}

QVariantMap toVariantMap(const PlainJson& json) {
  QVariantMap out;
  // A non-object gives an empty map, so argsForView hands the view {} when the route arguments are
  // null or an array.
  if (!json.is_object()) return out;
  for (const auto& [key, member] : json.items()) out.insert(QString::fromStdString(key), toVariant(member));
  return out;
}

}  // namespace kestrow
