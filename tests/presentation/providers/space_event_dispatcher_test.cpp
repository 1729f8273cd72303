/*
 * Feeds raw service frames to a spaces provider and checks what each does to the published events,
 * the held list and the number of list requests. A test first loads two spaces and wipes the logs,
 * then pushes a frame and runs the event loop before it reads a result. The scripted client, event
 * log and change counters come from the fixture, so a count only means something relative to the
 * last reset.
 */
#include "spaces_fixture.h"

#include "domain/events/space_events.h"

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class SpaceEventDispatcherTest : public SpacesProviderFixture {
protected:
    // A fresh holder with s1 (current) and s2 listed; the log holds only what follows.
    void startWithTwoSpaces() {
        makeProvider();
        client.replyWith("space.list", spaceList({"s1", "s2"}));
        load();
        // Loading sends its own request and raises its own events, so the logs and counters are
        // wiped after it; otherwise a later count of one reload would read as two.
        client.clearRequests();
        events.clear();
        listChanges = selectionChanges = statusChanges = 0;
    }

    // Events are compared as text. The two types dropped here belong to loading and selecting, and
    // the bracket in each prefix keeps a longer type name with the same beginning from being
    // dropped too.
    QStringList publishedByFrames() const {
        QStringList out;
        for (const QString &e : events)
            if (!e.startsWith("SpacesLoadedEvent(") && !e.startsWith("CurrentSpaceChangedEvent(")) out.append(e);
        return out;
    }

    void push(const char *type, const char *payload) {
        client.pushEvent({{"type", type}, {"payload", jsonObject(payload)}});
        pumpEvents();
    }
};

} // namespace

TEST_F(SpaceEventDispatcherTest, EachSpaceFrameHasItsEventAndListEffect) {
    struct Case {
        const char *type;
        const char *payload;
        QStringList published;
        QStringList listAfter;
        bool reloads;
    };
    const QStringList unchanged{"s1", "s2"};
    // Several frame types appear twice with different payloads. A space.created without an id
    // publishes nothing, space.updated for the unlisted s7 publishes but adds no row, and
    // space.join_approved without a space_id publishes with an empty id and skips the reload that
    // s3 causes. An absent allow_invite_links reads as true.
    const Case cases[] = {
        {"space.created", R"({"space_id": "s9", "name": "New"})", {"SpaceCreatedEvent(id: s9, name: New)"}, {"s1", "s2", "s9"}, false},
        {"space.created", R"({"name": "No id"})", {}, unchanged, false},
        {"space.updated", R"({"space_id": "s2", "name": "Two"})", {"SpaceUpdatedEvent(id: s2, name: Two)"}, unchanged, false},
        {"space.updated", R"({"space_id": "s7", "name": "Elsewhere"})", {"SpaceUpdatedEvent(id: s7, name: Elsewhere)"}, unchanged, false},
        {"space.avatar_variants_ready", R"({"space_id": "s1"})", {"SpaceAvatarVariantsReadyEvent(spaceId: s1)"}, unchanged, true},
        {"space.avatar_variants_ready", R"({})", {}, unchanged, false},
        {"space.invitations_accepted", R"({})", {"InvitationsActivatedEvent(acceptedCount: 0, spaceIds: )"}, unchanged, false},
        {"space.invitations_accepted", R"({"accepted_count": 2, "space_ids": ["a", "b"]})",
         {"InvitationsActivatedEvent(acceptedCount: 2, spaceIds: a,b)"}, unchanged, false},
        {"space.member_joined", R"({"space_id": "s1", "request_id": "r1", "join_type": "link"})",
         {"SpaceMemberJoinedEvent(spaceId: s1, requestId: r1, joinType: link)"}, unchanged, true},
        {"space.invitation_received", R"({"space_id": "s5", "inviter_id": "u2", "space_name": "Five"})",
         {"SpaceInvitationReceivedEvent(spaceId: s5, inviterId: u2, spaceName: Five)"}, unchanged, false},
        {"space.invite_link.created", R"({"link": {"id": "l1", "space_id": "s1"}})",
         {"SpaceInviteLinkCreatedEvent(spaceId: s1, linkId: l1)"}, unchanged, false},
        {"space.invite_link.updated", R"({"id": "l2", "space_id": "s1"})", {"SpaceInviteLinkUpdatedEvent(spaceId: s1, linkId: l2)"},
         unchanged, false},
        {"space.invite_link.used", R"({"space_id": "s1", "link_id": "l1", "request_id": "r"})",
         {"SpaceInviteLinkUsedEvent(spaceId: s1, linkId: l1, requestId: r)"}, unchanged, false},
        {"space.invite_link.revoked", R"({"space_id": "s1", "link_id": "l1"})",
         {"SpaceInviteLinkRevokedEvent(spaceId: s1, linkId: l1)"}, unchanged, false},
        {"space.join_requested", R"({"space_id": "s1", "link_id": "l", "request_id": "r", "user_id": "u"})",
         {"SpaceJoinRequestedEvent(spaceId: s1, linkId: l, requestId: r, userId: u)"}, unchanged, false},
        {"space.join_approved", R"({"space_id": "s3", "request_id": "r"})", {"SpaceJoinApprovedEvent(spaceId: s3, requestId: r)"},
         unchanged, true},
        {"space.join_approved", R"({"request_id": "r"})", {"SpaceJoinApprovedEvent(spaceId: , requestId: r)"}, unchanged, false},
        {"space.join_rejected", R"({"space_id": "s3", "request_id": "r", "reason": "no", "reason_code": "full"})",
         {"SpaceJoinRejectedEvent(spaceId: s3, requestId: r, reasonCode: full)"}, unchanged, false},
        {"space.allow_invite_links.updated", R"({"space_id": "s9"})", {"SpaceAllowInviteLinksUpdatedEvent(spaceId: s9, allow: true)"},
         unchanged, false},
        {"space.tags.updated", R"({"space_id": "s1"})", {}, unchanged, false},
        {"conversation.created", R"({"space_id": "s1"})", {}, unchanged, false},
    };
    for (const auto &c : cases) {
        // Each row needs its own holder, or the s9 added by the first row would show up in the
        // next row's list.
        startWithTwoSpaces();
        // A reload answers with the same two ids, so listAfter is unchanged even for rows that
        // reload.
        client.replyWith("space.list", spaceList({"s1", "s2"}));
        push(c.type, c.payload);
        const QString label = QStringLiteral("%1 %2").arg(c.type, c.payload);
        EXPECT_EQ(publishedByFrames(), c.published) << label.toStdString();
        EXPECT_EQ(idsOf(provider->spaces()), c.listAfter) << label.toStdString();
        EXPECT_EQ(client.count("space.list"), c.reloads ? 1 : 0) << label.toStdString();
        EXPECT_EQ(provider->selectedSpaceId(), "s1") << label.toStdString();
    }
}

TEST_F(SpaceEventDispatcherTest, CreatedFramesRefreshOnlyWhatChanged) {
    startWithTwoSpaces();
    // The name equals the one s1 already holds, so the record stays the same and neither counter
    // moves.
    push("space.created", R"({"space_id": "s1", "name": "Space s1"})");
    EXPECT_EQ(listChanges + selectionChanges, 0);
    EXPECT_EQ(publishedByFrames().size(), 1);  // the event is published all the same

    // A known id replaces its record in place instead of adding a second s1, as the final list of
    // three ids shows.
    push("space.created", R"({"space_id": "s1", "name": "Renamed"})");
    EXPECT_EQ(listChanges, 1);
    EXPECT_EQ(selectionChanges, 1);  // the current space's record changed too
    EXPECT_EQ(provider->selectedSpace()->name, "Renamed");

    push("space.created", R"({"space_id": "s3", "name": "New"})");
    // The counters run on from the earlier pushes: the list goes from 1 to 2 for s3, while the
    // selection stays at 1 because s3 is not the current space.
    EXPECT_EQ(listChanges, 2);
    EXPECT_EQ(selectionChanges, 1);
    EXPECT_EQ(statusChanges, 0);
    EXPECT_EQ(idsOf(provider->spaces()), QStringList({"s1", "s2", "s3"}));
    EXPECT_EQ(provider->findSpace("s3")->name, "New");
}

TEST_F(SpaceEventDispatcherTest, InviteLinkFlagChangesTheCurrentSpaceToo) {
    startWithTwoSpaces();
    push("space.allow_invite_links.updated", R"({"space_id": "s1", "allow_invite_links": false})");
    EXPECT_FALSE(provider->spaces().first().allowInviteLinks);
    EXPECT_FALSE(provider->selectedSpace()->allowInviteLinks);
    EXPECT_EQ(listChanges, 1);
    EXPECT_EQ(selectionChanges, 1);
    // With the key left out the flag goes back to true, which is visible only because the frame
    // before set it to false.
    push("space.allow_invite_links.updated", R"({"space_id": "s1"})");
    EXPECT_TRUE(provider->selectedSpace()->allowInviteLinks);
}

TEST_F(SpaceEventDispatcherTest, JoinRequestNamePrefersDisplayName) {
    QStringList names;
    Subscription sub = bus.on<SpaceJoinRequestedEvent>(nullptr, [&](const SpaceJoinRequestedEvent &e) { names.append(e.displayName); });
    startWithTwoSpaces();
    push("space.join_requested", R"({"display_name": "Anna", "user_display_name": "anna_k"})");
    push("space.join_requested", R"({"user_display_name": "anna_k"})");
    EXPECT_EQ(names, QStringList({"Anna", "anna_k"}));
}

TEST_F(SpaceEventDispatcherTest, AnUnreadableFrameIsDroppedAndLaterFramesStillCount) {
    startWithTwoSpaces();
    // pushEvent is called directly because push takes only a text type and an object payload. Both
    // frames wait for the event loop that the next push runs.
    client.pushEvent({{"type", 5}, {"payload", QJsonObject{}}});
    client.pushEvent({{"type", "space.updated"}, {"payload", QJsonArray{1}}});
    // From here the frame is well formed but one field has the wrong type: a number as id, text as
    // flag, text instead of an array. Each is dropped whole, with no event published.
    push("space.created", R"({"space_id": 9, "name": "bad"})");
    push("space.allow_invite_links.updated", R"({"space_id": "s1", "allow_invite_links": "no"})");
    push("space.invitations_accepted", R"({"space_ids": "s1"})");
    EXPECT_TRUE(publishedByFrames().isEmpty());
    EXPECT_EQ(idsOf(provider->spaces()), QStringList({"s1", "s2"}));
    EXPECT_TRUE(provider->selectedSpace()->allowInviteLinks);

    // A readable frame after five unreadable ones still adds its space, and the missing name does
    // not get it dropped.
    push("space.created", R"({"space_id": "s3"})");
    EXPECT_EQ(idsOf(provider->spaces()), QStringList({"s1", "s2", "s3"}));
}
