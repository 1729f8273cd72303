/*
 * Checks how timestamps from JSON, variants and date objects become QDateTime values. Accepted
 * forms are ISO text and maps with a numeric "seconds". The nullable calls answer unreadable input
 * with an empty result and no log line, while parse falls back to the clock's current time and
 * logs why. Results are local time except from parseInstant, which keeps the zone the value came
 * with.
 */
#include "core/utils/date_time_parser.h"

#include "json_helpers.h"
#include "log_capture.h"
#include "manual_clock.h"

#include <QTimeZone>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::jsonObject;
using vintorra::testing::LogCapture;
using vintorra::testing::ManualClock;

namespace {
// Builds the expected instants in UTC, so they hold whatever the zone of the machine.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}
} // namespace

// The same instants either way: parseNullable in local time, parseInstant in the zone the value gave.
TEST(DateTimeParser, ReadsEveryAcceptedFormAsLocalTimeOrAsGiven) {
    struct Case {
        const char *name;
        QJsonValue value;
        QDateTime instant;
        Qt::TimeSpec given;
    };
    // The fraction of a second is cut, not floored: -1.5 becomes -1, one second before 1970.
    // Nanoseconds in the map do not affect the result, and fractional text is cut to milliseconds,
    // .123456 to 123.
    const std::vector<Case> cases = {
        {"seconds 0", jsonObject(R"({"seconds": 0})"), utc(1970, 1, 1), Qt::UTC},
        {"seconds cut toward zero", jsonObject(R"({"seconds": 1.9, "nanos": 999})"), utc(1970, 1, 1, 0, 0, 1), Qt::UTC},
        {"negative seconds", jsonObject(R"({"seconds": -1.5})"), utc(1969, 12, 31, 23, 59, 59), Qt::UTC},
        {"utc text", QJsonValue("2024-03-05T10:00:00Z"), utc(2024, 3, 5, 10), Qt::UTC},
        {"offset text", QJsonValue("2024-03-05T13:00:00+03:00"), utc(2024, 3, 5, 10), Qt::OffsetFromUTC},
        {"fraction", QJsonValue("2024-03-05T10:00:00.123456Z"), utc(2024, 3, 5, 10).addMSecs(123), Qt::UTC},
    };
    for (const auto &c : cases) {
        const auto parsed = DateTimeParser::parseNullable(c.value);
        ASSERT_TRUE(parsed.has_value()) << c.name;
        // QDateTime compares instants and ignores the zone, so equality says nothing about the
        // time spec; that is checked separately.
        EXPECT_EQ(*parsed, c.instant) << c.name;
        EXPECT_EQ(parsed->timeSpec(), Qt::LocalTime) << c.name;
        const auto asGiven = DateTimeParser::parseInstant(c.value);
        ASSERT_TRUE(asGiven.has_value()) << c.name;
        EXPECT_EQ(*asGiven, c.instant) << c.name;
        // Text with +03:00 keeps its offset here, although its 13:00 is the same instant as 10:00
        // UTC.
        EXPECT_EQ(asGiven->timeSpec(), c.given) << c.name;
        EXPECT_EQ(asGiven->toLocalTime(), *parsed) << c.name;
    }
    // Text without a zone is a local time, unchanged.
    for (const auto &local : {DateTimeParser::parseNullable(QJsonValue("2024-03-05T10:00:00")),
                              DateTimeParser::parseInstant(QJsonValue("2024-03-05T10:00:00"))}) {
        ASSERT_TRUE(local.has_value());
        // Checks the clock face and not an instant, since the instant depends on the machine's
        // zone.
        EXPECT_EQ(local->time(), QTime(10, 0));
        EXPECT_EQ(local->timeSpec(), Qt::LocalTime);
    }
}

TEST(DateTimeParser, VariantsAndDateTimes) {
    // Moscow is three hours ahead of UTC, so 13:00 there is 10:00 UTC.
    const QDateTime moscow(QDate(2024, 3, 5), QTime(13, 0), QTimeZone("Europe/Moscow"));
    const auto fromDateTime = DateTimeParser::parseNullable(QVariant(moscow));
    ASSERT_TRUE(fromDateTime.has_value());
    EXPECT_EQ(*fromDateTime, utc(2024, 3, 5, 10));
    EXPECT_EQ(fromDateTime->timeSpec(), Qt::LocalTime);
    // The result is an optional: an empty one would compare unequal to the date, so no separate
    // has_value check is needed.
    EXPECT_EQ(DateTimeParser::parseNullable(QVariant(QVariantMap{{"seconds", 60}})), utc(1970, 1, 1, 0, 1));
    EXPECT_EQ(DateTimeParser::parseNullable(QVariant(QString("2024-03-05T10:00:00Z"))), utc(2024, 3, 5, 10));
    EXPECT_EQ(DateTimeParser::parseNullable(moscow), utc(2024, 3, 5, 10));
}

TEST(DateTimeParser, ParseNullableGivesNoneQuietly) {
    LogCapture log;
    // Near misses matter most here: a bare number is not taken as seconds, "60" as text is not a
    // number, 1e300 is out of range, and nanos without seconds is not enough.
    const std::vector<QJsonValue> unreadable = {
        QJsonValue(), QJsonValue(QJsonValue::Undefined), QJsonValue("not a date"), QJsonValue(""),
        QJsonValue(12), QJsonValue(true), QJsonValue(QJsonArray{1}), jsonObject(R"({"nanos": 5})"),
        jsonObject(R"({"seconds": "60"})"), jsonObject(R"({"seconds": 1e300})"), jsonObject(R"({"seconds": null})"),
    };
    for (const auto &value : unreadable) {
        EXPECT_FALSE(DateTimeParser::parseNullable(value).has_value()) << value.toString().toStdString();
        EXPECT_FALSE(DateTimeParser::parseInstant(value).has_value()) << value.toString().toStdString();
    }
    EXPECT_FALSE(DateTimeParser::parseNullable(QVariant()).has_value());
    // A variant that holds a date object can still be invalid, and that counts as unreadable too.
    EXPECT_FALSE(DateTimeParser::parseNullable(QVariant(QDateTime())).has_value());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(DateTimeParser, ParseFallsBackToNowWithWarnings) {
    ManualClock clock;
    struct Case {
        const char *name;
        QJsonValue value;
        QStringList lines;
    };
    // Text that fails and seconds of the wrong type give two lines, the specific error and then
    // the general warning. Null, a bare number and a map without seconds give one.
    const std::vector<Case> cases = {
        {"null", QJsonValue(), {"Warning: DateTimeParser.parse received null value, using DateTime.now()"}},
        {"bad text", QJsonValue("soon"),
         {"Error parsing DateTime string from \"soon\": Invalid date format",
          "Warning: Could not parse DateTime from \"soon\" (type: String), using DateTime.now()"}},
        {"map without seconds", jsonObject(R"({"nanos": 1})"),
         {"Warning: Could not parse DateTime from \"{\"nanos\":1}\" (type: Map), using DateTime.now()"}},
        {"seconds not a number", jsonObject(R"({"seconds": "x"})"),
         {"Error parsing protobuf Timestamp from \"{\"seconds\":\"x\"}\": seconds is not a number",
          "Warning: Could not parse DateTime from \"{\"seconds\":\"x\"}\" (type: Map), using DateTime.now()"}},
        {"number", QJsonValue(5),
         {"Warning: Could not parse DateTime from \"5\" (type: int), using DateTime.now()"}},
    };
    for (const auto &c : cases) {
        // A fresh capture for this case, so the exact comparison sees no lines from the one
        // before.
        LogCapture log;
        const QDateTime parsed = DateTimeParser::parse(c.value, &clock);
        // An exact match is possible because the manual clock stands still between the two
        // readings.
        EXPECT_EQ(parsed, clock.now()) << c.name;
        EXPECT_EQ(parsed.timeSpec(), Qt::LocalTime) << c.name;
        EXPECT_EQ(log.lines(), c.lines) << c.name;
    }
    LogCapture quiet;
    EXPECT_EQ(DateTimeParser::parse(QJsonValue("2024-03-05T10:00:00Z"), &clock), utc(2024, 3, 5, 10));
    // Successful parsing must not log, or ordinary data would fill the log with warnings.
    EXPECT_TRUE(quiet.lines().isEmpty());
}
