#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <stdexcept>

// Strict typed reads of service JSON. Every entity reads the wire the same way: an absent key or a
// null gives "no value", a value of another JSON kind is a failure (JsonTypeError), and an integer
// field refuses a fraction (5.5). Qt's parser keeps integral literals (5, and also 5.0) as exact
// 64-bit integers, so ids above 2^53 survive.
namespace vintorra::json {

class JsonTypeError : public std::runtime_error {
public:
    JsonTypeError(QString key, QString expected, QString actual);
    const QString &key() const { return m_key; }
    const QString &expected() const { return m_expected; }
    const QString &actual() const { return m_actual; }
    QString message() const;

private:
    QString m_key;
    QString m_expected;
    QString m_actual;
};

// "string", "integer", "number", "bool", "object", "array", "null", "undefined".
QString kindName(const QJsonValue &value);

// True for a number with an integral value kept exactly by the parser.
bool isInteger(const QJsonValue &value);

// Parses one JSON object from text. Returns nullopt (and sets *error) for bad JSON or a non-object.
std::optional<QJsonObject> parseObject(QByteArrayView text, QString *error = nullptr);

// --- Optional reads: absent or null -> nullopt, other kind -> JsonTypeError -------------------
std::optional<QString> optString(const QJsonObject &obj, QLatin1StringView key);
std::optional<bool> optBool(const QJsonObject &obj, QLatin1StringView key);
// Integers only; a fraction such as 5.5 fails.
std::optional<qint64> optInt(const QJsonObject &obj, QLatin1StringView key);
// Any number, cut toward zero (the "number cut to an integer" rule of some records).
std::optional<qint64> optIntTruncated(const QJsonObject &obj, QLatin1StringView key);
std::optional<double> optNumber(const QJsonObject &obj, QLatin1StringView key);
std::optional<QJsonObject> optObject(const QJsonObject &obj, QLatin1StringView key);
std::optional<QJsonArray> optArray(const QJsonObject &obj, QLatin1StringView key);

// --- Reads with a fallback for absent or null; other kind -> JsonTypeError ----------------------
QString stringOr(const QJsonObject &obj, QLatin1StringView key, const QString &fallback = {});
bool boolOr(const QJsonObject &obj, QLatin1StringView key, bool fallback = false);
qint64 intOr(const QJsonObject &obj, QLatin1StringView key, qint64 fallback = 0);
qint64 intTruncatedOr(const QJsonObject &obj, QLatin1StringView key, qint64 fallback = 0);
double numberOr(const QJsonObject &obj, QLatin1StringView key, double fallback = 0.0);
QJsonObject objectOr(const QJsonObject &obj, QLatin1StringView key, const QJsonObject &fallback = {});
QJsonArray arrayOr(const QJsonObject &obj, QLatin1StringView key, const QJsonArray &fallback = {});

// --- Required reads: absent or null -> JsonTypeError with actual "null"/"undefined" -----------
QString requireString(const QJsonObject &obj, QLatin1StringView key);
qint64 requireInt(const QJsonObject &obj, QLatin1StringView key);
bool requireBool(const QJsonObject &obj, QLatin1StringView key);
QJsonObject requireObject(const QJsonObject &obj, QLatin1StringView key);

// Lists of texts: absent/null -> empty; an element that is not a text fails.
QStringList stringList(const QJsonObject &obj, QLatin1StringView key);

} // namespace vintorra::json
