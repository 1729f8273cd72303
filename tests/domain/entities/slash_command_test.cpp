/*
 * Checks how a slash command is read from JSON, compared and written back. Missing and null keys
 * take defaults, whereas a value of another type throws. Equality looks at the trigger alone, so
 * the write-back checks compare JSON objects, where a lost description or flag would show.
 */
#include "core/utils/json_reader.h"
#include "domain/entities/slash_command.h"

#include "json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::jsonObject;

TEST(SlashCommandRecord, ReadsEachKeyWithItsDefault) {
    struct Case {
        const char *json;
        QString trigger;
        QString description;
        std::optional<QString> hint;
        bool builtin;
        bool hasHint;
    };
    // usageHint keeps the received text as it is, and hasHint decides whether it is worth showing.
    // Both "" and three spaces are stored unchanged but give hasHint false, while a null or
    // missing key leaves the hint absent.
    const Case cases[] = {
        {R"({})", "", "", std::nullopt, false, false},
        {R"({"trigger": "/poll", "description": "Опрос", "usage_hint": "\"Q\" \"A\"", "is_builtin": true})", "/poll", "Опрос",
         QStringLiteral("\"Q\" \"A\""), true, true},
        {R"({"trigger": "/deploy", "usage_hint": "", "is_builtin": null})", "/deploy", "", QString(""), false, false},
        {R"({"trigger": "/x", "usage_hint": "   ", "description": null})", "/x", "", QString("   "), false, false},
        {R"({"trigger": "/x", "usage_hint": null})", "/x", "", std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const SlashCommand command = SlashCommand::fromJson(jsonObject(c.json));
        EXPECT_EQ(command.trigger, c.trigger);
        EXPECT_EQ(command.description, c.description);
        EXPECT_EQ(command.usageHint, c.hint);
        EXPECT_EQ(command.isBuiltin, c.builtin);
        EXPECT_EQ(command.hasHint(), c.hasHint);
    }
}

// No conversion is attempted: neither "true" nor 1 is accepted for is_builtin.
TEST(SlashCommandRecord, AKeyOfAnotherTypeFailsTheReading) {
    for (const char *json : {R"({"trigger": 5})", R"({"description": ["a"]})", R"({"usage_hint": true})",
                             R"({"is_builtin": "true"})", R"({"is_builtin": 1})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(SlashCommand::fromJson(jsonObject(json)), json::JsonTypeError);
    }
}

TEST(SlashCommandRecord, IsOneCommandPerTriggerAndWritesBackWhatItRead) {
    const SlashCommand a = SlashCommand::fromJson(jsonObject(R"({"trigger": "/poll", "description": "one"})"));
    const SlashCommand b = SlashCommand::fromJson(jsonObject(R"({"trigger": "/poll", "description": "two", "is_builtin": true})"));
    // The two differ in description and is_builtin and are still equal. Case counts, however, so
    // "/Poll" is another command.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, SlashCommand::fromJson(jsonObject(R"({"trigger": "/Poll"})")));

    EXPECT_EQ(a.toJson(), jsonObject(R"({"trigger": "/poll", "description": "one", "is_builtin": false})")) << "no hint, no key";
    const QJsonObject full = jsonObject(R"({"trigger": "/remind", "description": "d", "usage_hint": "", "is_builtin": true})");
    // An empty hint is still a hint that was sent: its key is written back, unlike that of an
    // absent one.
    EXPECT_EQ(SlashCommand::fromJson(full).toJson(), full);
    EXPECT_EQ(b.toString(), "SlashCommand(trigger: /poll, builtin: true)");
}
