/*
 * Checks how the header of a one-to-one chat is worked out from the chat's own name, an optional
 * companion and an optional presence. A table of cases goes through DirectChatHeader::from at one
 * fixed moment, and every field of the result is compared. The companion supplies the id and
 * picture, presence supplies the online flag and text, and a deleted account overrides the title,
 * picture and presence.
 */
#include "presentation/widgets/messages/direct_chat_header.h"

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// Fixed, so relative texts never depend on the wall clock: 300 seconds before 12:00 is 11:55,
// which reads "5 мин назад".
const QDateTime kNow(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);

DirectChatCompanion companion(bool deleted = false) {
    DirectChatCompanion c;
    c.id = "u2";
    // Differs from the "Анна" passed as the chat's name, so a title taken from the nickname would
    // fail.
    c.nickname = "anna";
    c.avatarUrl = "https://cdn.example/a.png";
    c.isDeleted = deleted;
    return c;
}

UserPresence presence(bool online, std::optional<QDateTime> lastSeen = std::nullopt) {
    return {"u2", online, lastSeen};
}

struct Case {
    const char *name;
    std::optional<DirectChatCompanion> companion;
    std::optional<UserPresence> presence;
    DirectChatHeader expected;
};

} // namespace

TEST(DirectChatHeaderTest, FollowsTheCompanionAndItsPresence) {
    const Case cases[] = {
        {"not in the direct-chat list: the chat's own name, nothing about a person", std::nullopt, presence(true),
         {"Анна", "", "", false, false, ""}},
        {"presence not known yet: no last-seen line", companion(), std::nullopt,
         {"Анна", "u2", "https://cdn.example/a.png", false, false, ""}},
        {"online", companion(), presence(true), {"Анна", "u2", "https://cdn.example/a.png", false, true, "В сети"}},
        {"offline, seen five minutes ago", companion(), presence(false, kNow.addSecs(-5 * 60)),
         {"Анна", "u2", "https://cdn.example/a.png", false, false, "5 мин назад"}},
        // A deleted account shows no picture and no presence even when an old one is cached.
        {"deleted account", companion(true), presence(true), {"Удалённый аккаунт", "u2", "", true, false, ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DirectChatHeader header = DirectChatHeader::from(c.companion, "Анна", c.presence, kNow);
        EXPECT_EQ(header.title, c.expected.title);
        EXPECT_EQ(header.companionId, c.expected.companionId);
        EXPECT_EQ(header.avatarUrl, c.expected.avatarUrl);
        EXPECT_EQ(header.deleted, c.expected.deleted);
        EXPECT_EQ(header.online, c.expected.online);
        EXPECT_EQ(header.presenceText, c.expected.presenceText);
    }
}
