#include "core/utils/json_reader.h"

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
