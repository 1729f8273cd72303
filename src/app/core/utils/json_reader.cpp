#include "core/utils/json_reader.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>

#include <cmath>

namespace vintorra::json {

JsonTypeError::JsonTypeError(QString key, QString expected, QString actual)
    : std::runtime_error(QStringLiteral("JSON key \"%1\": expected %2, got %3").arg(key, expected, actual).toStdString()),
      m_key(std::move(key)),
      m_expected(std::move(expected)),
      m_actual(std::move(actual)) {}

QString JsonTypeError::message() const { return QString::fromStdString(what()); }

bool isInteger(const QJsonValue &value) {
    if (!value.isDouble()) return false;
    // The parser keeps integral literals as 64-bit integers; only those come back as LongLong.
    return value.toVariant().typeId() == QMetaType::LongLong;
}

QString kindName(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return isInteger(value) ? QStringLiteral("integer") : QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Array: return QStringLiteral("array");
    case QJsonValue::Object: return QStringLiteral("object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("undefined");
}

std::optional<QJsonObject> parseObject(QByteArrayView text, QString *error) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error) *error = parseError.errorString();
        return std::nullopt;
    }
    if (!doc.isObject()) {
        if (error) *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    return doc.object();
}

namespace {

inline bool isAbsent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

[[noreturn]] void fail(QLatin1StringView key, const char *expected, const QJsonValue &actual) {
    throw JsonTypeError(QString(key), QString::fromLatin1(expected), kindName(actual));
}

qint64 truncateToInt(QLatin1StringView key, const QJsonValue &v) {
    if (isInteger(v)) return v.toInteger();
    const double d = v.toDouble();
    if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d <= -9.2233720368547758e18) fail(key, "integer-sized number", v);
    return static_cast<qint64>(std::trunc(d));
}

} // namespace

std::optional<QString> optString(const QJsonObject &obj, QLatin1StringView key) {
    const QJsonValue v = obj.value(key);
    if (isAbsent(v)) return std::nullopt;
    if (!v.isString()) fail(key, "string", v);
    return v.toString();
}

std::optional<bool> optBool(const QJsonObject &obj, QLatin1StringView key) {
    const QJsonValue v = obj.value(key);
    if (isAbsent(v)) return std::nullopt;
    if (!v.isBool()) fail(key, "bool", v);
    return v.toBool();
}

std::optional<qint64> optInt(const QJsonObject &obj, QLatin1StringView key) {
    const QJsonValue v = obj.value(key);
    if (isAbsent(v)) return std::nullopt;
    if (!isInteger(v)) fail(key, "integer", v);
    return v.toInteger();
}

std::optional<qint64> optIntTruncated(const QJsonObject &obj, QLatin1StringView key) {
    const QJsonValue v = obj.value(key);
    if (isAbsent(v)) return std::nullopt;
    if (!v.isDouble()) fail(key, "number", v);
    return truncateToInt(key, v);
}

std::optional<double> optNumber(const QJsonObject &obj, QLatin1StringView key) {
    const QJsonValue v = obj.value(key);
    if (isAbsent(v)) return std::nullopt;
    if (!v.isDouble()) fail(key, "number", v);
    return v.toDouble();
}

std::optional<QJsonObject> optObject(const QJsonObject &obj, QLatin1StringView key) {
    const QJsonValue v = obj.value(key);
    if (isAbsent(v)) return std::nullopt;
    if (!v.isObject()) fail(key, "object", v);
    return v.toObject();
}

std::optional<QJsonArray> optArray(const QJsonObject &obj, QLatin1StringView key) {
    const QJsonValue v = obj.value(key);
    if (isAbsent(v)) return std::nullopt;
    if (!v.isArray()) fail(key, "array", v);
    return v.toArray();
}

QString stringOr(const QJsonObject &obj, QLatin1StringView key, const QString &fallback) {
    return optString(obj, key).value_or(fallback);
}
bool boolOr(const QJsonObject &obj, QLatin1StringView key, bool fallback) { return optBool(obj, key).value_or(fallback); }
qint64 intOr(const QJsonObject &obj, QLatin1StringView key, qint64 fallback) { return optInt(obj, key).value_or(fallback); }
qint64 intTruncatedOr(const QJsonObject &obj, QLatin1StringView key, qint64 fallback) {
    return optIntTruncated(obj, key).value_or(fallback);
}
double numberOr(const QJsonObject &obj, QLatin1StringView key, double fallback) {
    return optNumber(obj, key).value_or(fallback);
}
QJsonObject objectOr(const QJsonObject &obj, QLatin1StringView key, const QJsonObject &fallback) {
    return optObject(obj, key).value_or(fallback);
}
QJsonArray arrayOr(const QJsonObject &obj, QLatin1StringView key, const QJsonArray &fallback) {
    return optArray(obj, key).value_or(fallback);
}

QString requireString(const QJsonObject &obj, QLatin1StringView key) {
    auto v = optString(obj, key);
    if (!v) fail(key, "string", obj.value(key));
    return *v;
}

qint64 requireInt(const QJsonObject &obj, QLatin1StringView key) {
    auto v = optInt(obj, key);
    if (!v) fail(key, "integer", obj.value(key));
    return *v;
}

bool requireBool(const QJsonObject &obj, QLatin1StringView key) {
    auto v = optBool(obj, key);
    if (!v) fail(key, "bool", obj.value(key));
    return *v;
}

QJsonObject requireObject(const QJsonObject &obj, QLatin1StringView key) {
    auto v = optObject(obj, key);
    if (!v) fail(key, "object", obj.value(key));
    return *v;
}

QStringList stringList(const QJsonObject &obj, QLatin1StringView key) {
    QStringList out;
    const auto arr = optArray(obj, key);
    if (!arr) return out;
    out.reserve(arr->size());
    for (const QJsonValue &e : *arr) {
        if (!e.isString()) fail(key, "array of strings", e);
        out.append(e.toString());
    }
    return out;
}

} // namespace vintorra::json
