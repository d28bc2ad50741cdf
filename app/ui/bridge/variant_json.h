#pragma once

#include <QVariant>
#include <QVariantMap>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kestrow {

// A value crossing between QML and the core that has no JSON form: a QObject, a function, binary
// data, a number JSON cannot hold. The bridge refuses it loudly; it never stands in a null, because a
// null answer means "dismissed" to every dialog of the core.
class UnconvertibleValue : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// What QML hands to C++ in a QVariant, as JSON: QJSValue objects and arrays (which is what a JS value
// passed to a QVariant parameter arrives as), QVariantMap/List/Hash, sequences, numbers, strings,
// booleans, null, and the text forms of URLs and dates. As JSON.stringify does, an undefined member is
// left out and an undefined array element is null; undefined alone is null. Integral numbers become
// JSON integers, as they would in the JSON text of the same JS value. Throws UnconvertibleValue.
nlohmann::json fromVariant(const QVariant& value);

// The other way: JSON as QML reads it (objects as QVariantMap, arrays as QVariantList, integers as
// qint64/quint64, null as a null QVariant).
QVariant toVariant(const nlohmann::json& json);
// A JSON object's members; anything else has none.
QVariantMap toVariantMap(const nlohmann::json& json);

}  // namespace kestrow
