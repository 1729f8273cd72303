#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace vintorra::json {

// The text form of one JSON value, as records keep list elements that should be texts: a text as
// is, a number as its digits ("5", "2.5"), true/false, null, and objects and lists as compact JSON.
QString textForm(const QJsonValue &value);

// A list whose elements are kept as their text forms. Absent or null gives an empty list; a value
// that is not a list fails (JsonTypeError).
QStringList textList(const QJsonObject &obj, QLatin1StringView key);

// The object elements of a list, in order; other elements are skipped. Absent or null gives an
// empty list; a value that is not a list fails.
QList<QJsonObject> objectElements(const QJsonObject &obj, QLatin1StringView key);

} // namespace vintorra::json
