// The records that application events carry before their features grow them.
#include "domain/entities/conversation.h"
#include "domain/entities/direct_chat.h"
#include "domain/entities/pending_invitation.h"
#include "domain/entities/space_activity_summary.h"
#include "domain/entities/space_invite_link.h"
#include "domain/entities/thread_info.h"
#include "domain/entities/voice_runtime_preview.h"

#include "json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::jsonObject;

TEST(Conversation, IdFallsBackToThreadIdAndCountersAreClamped) {
    // One record covers the thread_id fallback, the type in capitals and both ends of the counter
    // range: 10000 becomes 9999 and -5 becomes 0.
    const auto c = Conversation::fromJson(
        jsonObject(R"({"thread_id": "t1", "type": "CHANNEL", "unread_count": 10000, "mention_count": -5})"));
    EXPECT_EQ(c.id, "t1");
    EXPECT_EQ(c.type, ConversationType::channel);
    EXPECT_EQ(c.unreadCount, 9999);
    EXPECT_EQ(c.mentionCount, 0);
    EXPECT_EQ(c.name, "Unnamed");
    // With both ids present, conversation_id wins.
    EXPECT_EQ(Conversation::fromJson(jsonObject(R"({"conversation_id": "c1", "thread_id": "t1"})")).id, "c1");
    EXPECT_EQ(Conversation::fromJson(jsonObject(R"({"type": "podcast"})")).type, ConversationType::chat);
    EXPECT_THROW(Conversation::fromJson(jsonObject(R"({"unread_count": "3"})")), json::JsonTypeError);

    Conversation renamed = c;
    renamed.name = "Other";
    EXPECT_EQ(renamed, c);  // identified by id
    EXPECT_EQ(c.toString(), "Conversation(id: t1, name: Unnamed, unread: 9999)");
}

TEST(DirectChat, CompanionDefaultsAndDisplayName) {
    const auto chat = DirectChat::fromJson(jsonObject(R"({"id": "d1", "space_id": "s1"})"));
    EXPECT_EQ(chat.companion.id, "");
    EXPECT_EQ(chat.companion.displayName(), "Unknown");

    struct Case {
        const char *json;
        QString expected;
    };
    // Each row adds a stronger source for the name: display_name beats full_name, which beats the
    // first and last names, which beat the nickname. The empty last name in the second row leaves
    // no trailing space.
    const std::vector<Case> cases = {
        {R"({"user_id": "u2", "nickname": "bob"})", "bob"},
        {R"({"nickname": "bob", "first_name": "Bob", "last_name": ""})", "Bob"},
        {R"({"nickname": "bob", "full_name": "Robert B", "first_name": "Bob"})", "Robert B"},
        {R"({"nickname": "bob", "display_name": "Bobby", "full_name": "Robert B"})", "Bobby"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DirectChatCompanion::fromJson(jsonObject(c.json)).displayName(), c.expected) << c.json;
    EXPECT_EQ(DirectChatCompanion::fromJson(jsonObject(R"({"user_id": "u2"})")).id, "u2");
}

TEST(ThreadInfo, ReadsSummaryAndTimesInBothForms) {
    const auto t = ThreadInfo::fromJson(jsonObject(R"({"thread_id": "t1", "title": "Plan", "reply_count": 3,
        "is_pinned": true, "pinned_at": {"seconds": 60, "nanos": 5}, "updated_at": "2026-01-15T10:00:00Z"})"));
    EXPECT_EQ(t.threadId, "t1");
    EXPECT_EQ(t.lastReadIndex, -1);
    EXPECT_TRUE(t.isPinned);
    // The object form counts seconds since the epoch in UTC. The 5 nanoseconds are lost, so the
    // result is exactly 60 seconds after the epoch.
    EXPECT_EQ(t.pinnedAt, QDateTime::fromSecsSinceEpoch(60, Qt::UTC));
    EXPECT_EQ(t.updatedAt, QDateTime(QDate(2026, 1, 15), QTime(10, 0), Qt::UTC));
    // parseDateTime returns an empty optional for what it cannot read and does not throw: a bare
    // number, seconds given as text, and text that is no time.
    EXPECT_FALSE(ThreadInfo::parseDateTime(QJsonValue(5)).has_value());
    EXPECT_FALSE(ThreadInfo::parseDateTime(jsonObject(R"({"seconds": "60"})")).has_value());
    EXPECT_FALSE(ThreadInfo::parseDateTime(QJsonValue("garbage")).has_value());

    ThreadInfo other = t;
    EXPECT_EQ(other, t);
    other.unreadCount = 1;
    EXPECT_NE(other, t);  // every field takes part
}

TEST(SpaceInviteLink, ReadsIdFromEitherKeyWithDefaults) {
    // The fraction of max_uses is cut, so 5.7 gives 5. Conversation counters refuse such a number,
    // so the two readers are not interchangeable.
    const auto link = SpaceInviteLink::fromJson(jsonObject(R"({"link_id": "l1", "space_id": "s1", "max_uses": 5.7})"));
    EXPECT_EQ(link.id, "l1");
    EXPECT_EQ(link.maxUses, 5);
    // A link without a status counts as active; a status such as "revoked" has to be sent to
    // switch it off.
    EXPECT_EQ(link.status, "active");
    EXPECT_TRUE(link.isActive());
    // "id" is preferred, and "link_id" serves only as the fallback.
    EXPECT_EQ(SpaceInviteLink::fromJson(jsonObject(R"({"id": "a", "link_id": "b"})")).id, "a");
    EXPECT_FALSE(SpaceInviteLink::fromJson(jsonObject(R"({"status": "revoked"})")).isActive());
}

TEST(PendingInvitation, DefaultsEqualityAndTextForm) {
    const auto inv = PendingInvitation::fromJson(jsonObject(R"({"invitation_id": "i1"})"));
    EXPECT_EQ(inv.spaceName, "Unknown Space");
    // Invitations are equal when their ids are equal: space id and name both differ here. Checks
    // on other fields therefore have to compare them one by one, as the line above does.
    EXPECT_EQ(inv, (PendingInvitation{"i1", "other", "Other"}));
    EXPECT_EQ(inv.toString(), "PendingInvitation(invitationId: i1, spaceId: , spaceName: Unknown Space)");
    EXPECT_EQ(PendingInvitation::fromJson(inv.toJson()).spaceName, "Unknown Space");
}

TEST(SpaceActivitySummary, CutsFractionsAndPrintsItsCounts) {
    const auto s = SpaceActivitySummary::fromJson(
        jsonObject(R"({"space_id": "s1", "unread_count": 4.9, "mention_count": 2, "active_voice_channels": 1})"));
    // The values are positional, so reordering the struct's fields would change what this
    // compares. 4.9 unread is cut to 4, and the counts that were not sent are 0.
    EXPECT_EQ(s, (SpaceActivitySummary{"s1", 4, 2, 0, 1, 0}));
    EXPECT_EQ(s.toString(), "SpaceActivitySummary(spaceId: s1, unread: 4, mentions: 2, attention: 0, voice: 1)");
}

TEST(VoiceRuntimePreview, DisplayNameAndJson) {
    const auto p = VoiceRuntimePreview::fromJson(jsonObject(R"({"user_id": "u1", "username": "ann", "first_name": "", "last_name": "Lee"})"));
    // The empty first name is skipped together with its separator, so the result is "Lee" with no
    // leading space.
    EXPECT_EQ(p.displayName(), "Lee");
    EXPECT_EQ(VoiceRuntimePreview::fromJson(jsonObject(R"({"username": "ann"})")).displayName(), "ann");
    // QJsonObject returns its keys sorted, hence this order. The empty first name is still
    // written, and no key appears for data that was not sent.
    EXPECT_EQ(p.toJson().keys(), (QStringList{"first_name", "last_name", "user_id", "username"}));
    EXPECT_EQ(VoiceRuntimePreview::fromJson(p.toJson()), p);
}
