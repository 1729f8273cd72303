#include "core/utils/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vintorra;

namespace {
QJsonObject obj(const char *text) { return *json::parseObject(QByteArray(text)); }
} // namespace

TEST(JsonReader, IntegersAreToldApartFromFractions) {
    const auto o = obj(R"({"a": 5, "b": 5.0, "c": 5.5, "d": 9007199254740993, "e": -3})");
    EXPECT_EQ(json::optInt(o, QLatin1StringView("a")), 5);
    // Qt's parser stores an integral literal such as 5.0 as an integer, so it reads as one.
    EXPECT_EQ(json::optInt(o, QLatin1StringView("b")), 5);
    EXPECT_THROW(json::optInt(o, QLatin1StringView("c")), json::JsonTypeError);
    // 64-bit ids survive exactly (above 2^53 a double would round).
    EXPECT_EQ(json::optInt(o, QLatin1StringView("d")), Q_INT64_C(9007199254740993));
    EXPECT_EQ(json::optInt(o, QLatin1StringView("e")), -3);
    EXPECT_EQ(json::optIntTruncated(o, QLatin1StringView("c")), 5);
    EXPECT_EQ(json::optIntTruncated(o, QLatin1StringView("b")), 5);
    EXPECT_DOUBLE_EQ(*json::optNumber(o, QLatin1StringView("a")), 5.0);
}

// Counters and indexes of the conversation records refuse a real number even where Qt's parser would
// have kept 3.0 as the integer 3; elsewhere an integral literal still reads as an integer.
TEST(JsonReader, CountersWrittenAsRealNumbersAreRefused) {
    struct Case {
        const char *text;
        const char *key;
        std::optional<qint64> expected; // nullopt: the integer read fails
    };
    const Case cases[] = {
        {R"({"unread_count": 3.0})", "unread_count", std::nullopt},
        {R"({"unread_count": 3e0})", "unread_count", std::nullopt},
        {R"({"last_read_index": -2E+1})", "last_read_index", std::nullopt},
        {R"({"unread_count": 3})", "unread_count", 3},
        {R"({"unread_count": -5})", "unread_count", -5},
        {"{\"unread_count\" :\n 3.0}", "unread_count", std::nullopt},
        // Not a counter: an integral literal keeps reading as an integer.
        {R"({"duration": 3.0})", "duration", 3},
        {R"({"view_count": 3.0})", "view_count", 3},
        // The counter's name as a text value, or inside a text, marks nothing.
        {R"({"name": "unread_count", "size": 3.0})", "size", 3},
        {R"({"note": "\"unread_count\": 3.0", "unread_count": 4})", "unread_count", 4},
    };
    for (const Case &c : cases) {
        const QJsonObject o = obj(c.text);
        if (c.expected) {
            EXPECT_EQ(json::optInt(o, QLatin1StringView(c.key)), *c.expected) << c.text;
        } else {
            EXPECT_THROW(json::optInt(o, QLatin1StringView(c.key)), json::JsonTypeError) << c.text;
            // A lenient read still sees the number that was written.
            EXPECT_EQ(json::optIntTruncated(o, QLatin1StringView(c.key)), qint64(QJsonDocument::fromJson(c.text).object().value(QLatin1String(c.key)).toDouble())) << c.text;
        }
    }
    // Deep inside lists and objects, beside other members, only the real-valued counter is marked.
    const QJsonObject nested = obj(
        R"({"payload": {"conversations": [{"unread_count": 1}, {"x": [1, 2.0], "reply_count": 2.0, "mention_count": 7}]}})");
    const QJsonArray list = nested.value("payload").toObject().value("conversations").toArray();
    EXPECT_EQ(json::optInt(list.at(0).toObject(), QLatin1StringView("unread_count")), 1);
    EXPECT_THROW(json::optInt(list.at(1).toObject(), QLatin1StringView("reply_count")), json::JsonTypeError);
    EXPECT_EQ(json::optInt(list.at(1).toObject(), QLatin1StringView("mention_count")), 7);
    EXPECT_EQ(list.at(1).toObject().value("x").toArray().at(1).toVariant().toLongLong(), 2);
}

TEST(JsonReader, AbsentAndNullGiveNoValueOrTheFallback) {
    const auto o = obj(R"({"n": null})");
    for (const char *key : {"n", "missing"}) {
        const QLatin1StringView k(key);
        EXPECT_FALSE(json::optString(o, k).has_value()) << key;
        EXPECT_FALSE(json::optBool(o, k).has_value()) << key;
        EXPECT_FALSE(json::optInt(o, k).has_value()) << key;
        EXPECT_FALSE(json::optObject(o, k).has_value()) << key;
        EXPECT_EQ(json::stringOr(o, k, "Unknown"), "Unknown") << key;
        EXPECT_EQ(json::intOr(o, k, 7), 7) << key;
        EXPECT_TRUE(json::stringList(o, k).isEmpty()) << key;
        EXPECT_THROW(json::requireString(o, k), json::JsonTypeError) << key;
    }
}

TEST(JsonReader, WrongKindsFailWithTheKeyAndBothKinds) {
    struct Case {
        const char *text;
        std::function<void(const QJsonObject &)> read;
        const char *actual;
    };
    const QLatin1StringView k("k");
    const std::vector<Case> cases = {
        {R"({"k": 1})", [&](auto &o) { json::optString(o, k); }, "integer"},
        {R"({"k": "true"})", [&](auto &o) { json::optBool(o, k); }, "string"},
        {R"({"k": []})", [&](auto &o) { json::optObject(o, k); }, "array"},
        {R"({"k": {}})", [&](auto &o) { json::optArray(o, k); }, "object"},
        {R"({"k": "1"})", [&](auto &o) { json::optIntTruncated(o, k); }, "string"},
        {R"({"k": ["a", 2]})", [&](auto &o) { json::stringList(o, k); }, "integer"},
        {R"({"k": 1.5})", [&](auto &o) { json::optInt(o, k); }, "number"},
    };
    for (const auto &c : cases) {
        try {
            c.read(obj(c.text));
            ADD_FAILURE() << "no failure for " << c.text;
        } catch (const json::JsonTypeError &e) {
            EXPECT_EQ(e.key(), "k") << c.text;
            EXPECT_EQ(e.actual(), c.actual) << c.text;
        }
    }
}

TEST(JsonReader, ParseObjectRejectsBadTextAndNonObjects) {
    QString error;
    EXPECT_FALSE(json::parseObject("{bad", &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(json::parseObject("[1,2]", &error).has_value());
    EXPECT_EQ(error, "not a JSON object");
    EXPECT_TRUE(json::parseObject(R"({"type":"x"})").has_value());
}
