/*
 * Reads loosely typed time values in two stages. A `read` overload first sorts the value by type
 * into a `Reading`, with object-like values all brought to a QVariantMap so that one function
 * interprets "seconds". The nullable entry points then take just its time, while `parse` hands it
 * to `finish`, which logs the reason and falls back to the current time. Failures travel as data
 * inside the `Reading`, which lets the silent and the logging callers share the same code.
 */
#include "core/utils/date_time_parser.h"

#include "core/utils/clock.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include <cmath>
#include <variant>

namespace vintorra {

namespace {

// The widest range of instants a date can hold: 100,000,000 days either side of the epoch.
constexpr qint64 kMaxEpochSeconds = Q_INT64_C(8640000000000);

struct ParseError {
    QString text;
};

// Whether a reading ends in local time or keeps the zone the value gave.
enum class ReadZone { local, asGiven };

// What a value turned out to be, before deciding between a time and a warning.
struct Reading {
    // When this and both errors are empty and `isNull` is false, the type was unsupported, the
    // date-time invalid or the map without a usable "seconds"; `finish` then prints the general
    // warning alone.
    std::optional<QDateTime> time;
    std::optional<ParseError> mapError;   // "seconds" present but unusable
    std::optional<ParseError> textError;  // text that is no ISO-8601 time
    bool isNull = false;

    static Reading null() {
        Reading r;
        r.isNull = true;
        return r;
    }
    static Reading of(QDateTime time) {
        Reading r;
        r.time = std::move(time);
        return r;
    }
};

// Returns nothing on success and the error otherwise; `out` is written only on success, so a
// failed reading keeps its time empty.
std::optional<ParseError> secondsToTime(const QVariant &seconds, std::optional<QDateTime> &out, ReadZone zone) {
    double asDouble = 0;
    qint64 whole = 0;
    switch (seconds.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        whole = seconds.toLongLong();
        break;
    case QMetaType::ULongLong:
        // Compared while still unsigned: 2^64 - 1 cast to signed first would become -1 and pass
        // the range check below as one second before the epoch.
        if (seconds.toULongLong() > static_cast<quint64>(kMaxEpochSeconds))
            return ParseError{QStringLiteral("seconds out of range")};
        whole = static_cast<qint64>(seconds.toULongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        asDouble = seconds.toDouble();
        // Must come before the cast, because converting NaN, infinity or a double too large for
        // qint64 to an integer is undefined behaviour.
        if (!std::isfinite(asDouble) || std::fabs(asDouble) > static_cast<double>(kMaxEpochSeconds))
            return ParseError{QStringLiteral("seconds out of range")};
        // Cuts toward zero: 1.9 becomes 1 and -1.9 becomes -1.
        whole = static_cast<qint64>(std::trunc(asDouble));
        break;
    default:
        // Digits held as text, such as "1700000000", end here too: the type decides, not the
        // content.
        return ParseError{QStringLiteral("seconds is not a number")};
    }
    // The signed integer types get their range check here; the limit itself is accepted on both
    // sides.
    if (whole > kMaxEpochSeconds || whole < -kMaxEpochSeconds) return ParseError{QStringLiteral("seconds out of range")};
    out = QDateTime::fromSecsSinceEpoch(whole, Qt::UTC);
    if (zone == ReadZone::local) out = out->toLocalTime();
    return std::nullopt;
}

Reading readMap(const QVariantMap &map, ReadZone zone = ReadZone::local) {
    Reading r;
    const auto it = map.constFind(QStringLiteral("seconds"));
    if (it == map.cend() || it->isNull()) return r;  // no usable "seconds": plain fallback
    r.mapError = secondsToTime(*it, r.time, zone);
    return r;
}

Reading readText(const QString &text, ReadZone zone = ReadZone::local) {
    Reading r;
    r.time = DateTimeParser::parseIso(text);
    if (r.time) {
        // Text without a zone is already in local time and skips the conversion. With the system
        // at UTC+3, "12:00Z" becomes 15:00 for `local` and stays 12:00 UTC for `asGiven`.
        if (zone == ReadZone::local && r.time->timeSpec() != Qt::LocalTime) r.time = r.time->toLocalTime();
    } else {
        r.textError = ParseError{QStringLiteral("Invalid date format")};
    }
    return r;
}

Reading read(const QVariant &value) {
    // A variant holding nullptr, which is what a JSON null converts to, is valid yet null, so
    // testing validity alone would miss it.
    if (!value.isValid() || value.isNull()) return Reading::null();
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid()) return {};
        return Reading::of(dt.toLocalTime());
    }
    case QMetaType::QVariantMap:
        return readMap(value.toMap());
    case QMetaType::QVariantHash: {
        // The detour through JSON leaves a numeric "seconds" as a 64-bit integer or a double, both
        // of which `secondsToTime` accepts.
        return readMap(QJsonObject::fromVariantHash(value.toHash()).toVariantMap());
    }
    case QMetaType::QJsonObject:
        return readMap(value.toJsonObject().toVariantMap());
    case QMetaType::QString:
        return readText(value.toString());
    default:
        // A bare number lands here: epoch seconds are accepted only inside a map.
        return {};
    }
}

Reading read(const QJsonValue &value, ReadZone zone = ReadZone::local) {
    switch (value.type()) {
    case QJsonValue::Null:
    // Looking up an absent key in a QJsonObject gives Undefined, so a missing field is treated
    // like an explicit null.
    case QJsonValue::Undefined:
        return Reading::null();
    case QJsonValue::Object:
        return readMap(value.toObject().toVariantMap(), zone);
    case QJsonValue::String:
        return readText(value.toString(), zone);
    default:
        return {};
    }
}

// Serves the last warning in `finish`; related Qt types share a label, so a map, a hash and a JSON
// object all print as "Map".
QString typeName(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::QString: return QStringLiteral("String");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return QStringLiteral("int");
    case QMetaType::Double:
    case QMetaType::Float: return QStringLiteral("double");
    case QMetaType::Bool: return QStringLiteral("bool");
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QJsonObject: return QStringLiteral("Map");
    case QMetaType::QVariantList:
    case QMetaType::QJsonArray: return QStringLiteral("List");
    default: return QString::fromLatin1(value.typeName());
    }
}

// QVariant's toString gives empty text for maps and lists, so containers are printed as one-line
// JSON to keep the log useful.
QString valueText(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QVariantList:
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    case QMetaType::QJsonObject:
        return QString::fromUtf8(QJsonDocument(value.toJsonObject()).toJson(QJsonDocument::Compact));
    case QMetaType::QJsonArray:
        return QString::fromUtf8(QJsonDocument(value.toJsonArray()).toJson(QJsonDocument::Compact));
    default:
        return value.toString();
    }
}

// Runs on each JSON `parse`, even a successful one, so objects and arrays are wrapped whole, where
// toVariant would convert their nested values.
QVariant asVariant(const QJsonValue &value) {
    if (value.isObject()) return QVariant::fromValue(value.toObject());
    if (value.isArray()) return QVariant::fromValue(value.toArray());
    return value.toVariant();
}

QDateTime nowOf(const Clock *clock) {
    return clock ? clock->now().toLocalTime() : QDateTime::currentDateTime();
}

// Unreadable text such as "abc" prints two lines, first the specific error and then the general
// warning, and yields the current time. A null value prints one line of its own and stops there.
QDateTime finish(const Reading &r, const QVariant &original, const Clock *clock) {
    if (r.time) return *r.time;
    if (r.isNull) {
        qDebug().noquote() << "Warning: DateTimeParser.parse received null value, using DateTime.now()";
        return nowOf(clock);
    }
    // Built only after the early returns, so a successful reading never pays for turning the value
    // into text.
    const QString text = valueText(original);
    if (r.mapError)
        qDebug().noquote() << QStringLiteral("Error parsing protobuf Timestamp from \"%1\": %2").arg(text, r.mapError->text);
    if (r.textError)
        qDebug().noquote() << QStringLiteral("Error parsing DateTime string from \"%1\": %2").arg(text, r.textError->text);
    qDebug().noquote() << QStringLiteral("Warning: Could not parse DateTime from \"%1\" (type: %2), using DateTime.now()")
                              .arg(text, typeName(original));
    return nowOf(clock);
}

} // namespace

std::optional<QDateTime> DateTimeParser::parseIso(const QString &text) {
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Qt signals unreadable text with an invalid date-time; turning it into none means callers
    // need to test only the optional.
    if (!dt.isValid()) return std::nullopt;
    return dt;
}

std::optional<QDateTime> DateTimeParser::parseNullable(const QJsonValue &value) { return read(value).time; }
std::optional<QDateTime> DateTimeParser::parseInstant(const QJsonValue &value) { return read(value, ReadZone::asGiven).time; }
std::optional<QDateTime> DateTimeParser::parseNullable(const QVariant &value) { return read(value).time; }
std::optional<QDateTime> DateTimeParser::parseNullable(const QDateTime &value) {
    if (!value.isValid()) return std::nullopt;
    return value.toLocalTime();
}

QDateTime DateTimeParser::parse(const QJsonValue &value, const Clock *clock) {
    return finish(read(value), asVariant(value), clock);
}

QDateTime DateTimeParser::parse(const QVariant &value, const Clock *clock) { return finish(read(value), value, clock); }

} // namespace vintorra
