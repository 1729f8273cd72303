/*
 * Renders JSON values as text and pulls typed lists out of an object. Both list readers fetch the
 * array through optArray and return early when there is none; they part on the elements, since
 * textList keeps each one by way of textForm while objectElements filters.
 */
#include "domain/entities/json_text.h"

#include "core/utils/json_reader.h"

#include <QJsonDocument>
#include <QLocale>

namespace vintorra::json {

QString textForm(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // Whole numbers take the integer branch, so 5 gives "5"; for others the shortest precision
        // writes just enough digits to read back as the same double, so 2.5 gives "2.5".
        return isInteger(value) ? QString::number(value.toInteger()) : QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("null");
}

QStringList textList(const QJsonObject &obj, QLatin1StringView key) {
    QStringList out;
    const auto array = optArray(obj, key);
    if (!array) return out;
    out.reserve(array->size());
    for (const QJsonValue &element : *array) out.append(textForm(element));
    return out;
}

QList<QJsonObject> objectElements(const QJsonObject &obj, QLatin1StringView key) {
    QList<QJsonObject> out;
    const auto array = optArray(obj, key);
    if (!array) return out;
    for (const QJsonValue &element : *array)
        if (element.isObject()) out.append(element.toObject());
    return out;
}

} // namespace vintorra::json
