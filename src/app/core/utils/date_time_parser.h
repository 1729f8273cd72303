#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QVariant>

#include <optional>

namespace vintorra {

class Clock;

// Reads the service's timestamps: a date-time, a map whose "seconds" holds whole seconds since the
// epoch (a protobuf Timestamp), or ISO-8601 text. Results are local time; text without a zone is
// taken as local time unchanged.
class DateTimeParser {
public:
    // None when the value is missing or unreadable; writes no log line.
    static std::optional<QDateTime> parseNullable(const QJsonValue &value);
    static std::optional<QDateTime> parseNullable(const QVariant &value);
    static std::optional<QDateTime> parseNullable(const QDateTime &value);
    // As parseNullable, but the instant stays in the zone the value gives (UTC for a "Z" text or a
    // "seconds" map, the text's own offset, local time for text without a zone). Every conversion to
    // local time asks the C library to look the system zone up again (a file check each time), which
    // a stream of thousands of records a second cannot afford; whoever shows the time converts it.
    static std::optional<QDateTime> parseInstant(const QJsonValue &value);

    // Never none: a missing or unreadable value gives the clock's current local time and a warning
    // through the debug print. Without a clock the system time is used.
    static QDateTime parse(const QJsonValue &value, const Clock *clock = nullptr);
    static QDateTime parse(const QVariant &value, const Clock *clock = nullptr);

    // ISO-8601 text alone (none when unreadable); the zone of the text is kept as given.
    static std::optional<QDateTime> parseIso(const QString &text);
};

} // namespace vintorra
