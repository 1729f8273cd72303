// The frame router and the feature decoders: frames in, typed records and events out, and what
// happens to a frame that does not hold what its type promises.
#include "support/fake_websocket_client.h"
#include "support/frame_decoders.h"
#include "support/json_helpers.h"
#include "support/log_capture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Puts id and name into one text, so that a decoded space can be compared as a line of the log.
QString spaceText(const Space &space) { return QStringLiteral("Space(%1, %2)").arg(space.spaceId, space.name); }

// Every signal of every decoder, as "<signal>: <record>" in the order they came.
struct DecodedLog {
    QStringList lines;

    // The slots keep a pointer to this object and are connected without a context object, so the
    // log must stay where it was built for as long as the decoders can emit. The helper lambdas
    // are captured by copy, because the originals are gone when the constructor returns.
    explicit DecodedLog(FrameDecoders &d) {
        auto add = [this](const char *name, const QString &text) { lines << QStringLiteral("%1: %2").arg(QLatin1String(name), text); };
        // A slot that takes the AppEvent base accepts each event record derived from it, so one
        // helper serves these signals and the text comes from the record's own toString().
        auto event = [add](const char *name) { return [add, name](const AppEvent &e) { add(name, e.toString()); }; };
        QObject::connect(&d.spaces, &SpaceFrameDecoder::spaceCreated, [add](const Space &s) { add("spaceCreated", spaceText(s)); });
        QObject::connect(&d.spaces, &SpaceFrameDecoder::spaceUpdated, [add](const Space &s) { add("spaceUpdated", spaceText(s)); });
        QObject::connect(&d.spaces, &SpaceFrameDecoder::avatarVariantsReady, [add](const QString &id) { add("avatarVariantsReady", id); });
        QObject::connect(&d.spaces, &SpaceFrameDecoder::memberJoined, event("memberJoined"));
        QObject::connect(&d.spaces, &SpaceFrameDecoder::allowInviteLinksUpdated, event("allowInviteLinksUpdated"));
        QObject::connect(&d.invitations, &InvitationFrameDecoder::invitationsActivated, event("invitationsActivated"));
        QObject::connect(&d.invitations, &InvitationFrameDecoder::invitationReceived, event("invitationReceived"));
        QObject::connect(&d.invitations, &InvitationFrameDecoder::inviteLinkCreated, event("inviteLinkCreated"));
        QObject::connect(&d.invitations, &InvitationFrameDecoder::inviteLinkUpdated, event("inviteLinkUpdated"));
        QObject::connect(&d.invitations, &InvitationFrameDecoder::inviteLinkUsed, event("inviteLinkUsed"));
        QObject::connect(&d.invitations, &InvitationFrameDecoder::inviteLinkRevoked, event("inviteLinkRevoked"));
        // Has a slot of its own because toString() leaves out the display name, and the tests need
        // to see which of the two name fields was chosen.
        QObject::connect(&d.invitations, &InvitationFrameDecoder::joinRequested,
                         [add](const SpaceJoinRequestedEvent &e) { add("joinRequested", e.toString() + " as " + e.displayName); });
        QObject::connect(&d.invitations, &InvitationFrameDecoder::joinApproved, event("joinApproved"));
        QObject::connect(&d.invitations, &InvitationFrameDecoder::joinRejected, event("joinRejected"));
        QObject::connect(&d.tags, &SpaceTagFrameDecoder::tagsUpdated, [add](const QString &id) { add("tagsUpdated", id); });
        QObject::connect(&d.presence, &PresenceFrameDecoder::presenceChanged,
                         [add](const UserPresence &p) { add("presenceChanged", p.toString()); });
        QObject::connect(&d.session, &SessionEventDecoder::connectionError, [add](const QString &e) { add("connectionError", e); });
    }
};

class FrameDecodersTest : public ::testing::Test {
protected:
    FakeWebSocketClient client;
    // The order of these members matters: the decoders are built on the client and the log
    // connects to the decoders, so each has to be declared after the one it uses.
    FrameDecoders decoders{client};
    DecodedLog decoded{decoders};

    // Takes the frame as JSON text and sends it in through the client, so a test covers the whole
    // way from the router to the signal of a decoder.
    void push(const char *frame) { client.pushEvent(jsonObject(frame)); }
};

} // namespace

TEST_F(FrameDecodersTest, EachFrameTypeBecomesItsTypedRecord) {
    struct Case {
        const char *frame;
        // The complete list of expected lines, so a signal too many fails the case just as a
        // missing one does. An empty list means that no decoder may speak.
        QStringList decoded;
    };
    // The rows also fix what an absent or odd field turns into. Without "allow_invite_links" the
    // answer is true, without "online" it is false, and without "accepted_count" it is 0. A number
    // among the space ids becomes text, so ["a", 7] reads as a,7. A link may come nested, as
    // "link" with "id", or flat, as "link_id". "display_name" wins over "user_display_name", which
    // is used only when the first is absent: Anna in one row, anna_k in the next. Ids missing from
    // the join frames become empty text and do not cause a drop.
    const Case cases[] = {
        {R"({"type": "space.created", "payload": {"space_id": "s9", "name": "New"}})", {"spaceCreated: Space(s9, New)"}},
        {R"({"type": "space.updated", "seq": 4, "payload": {"space_id": "s2", "name": "Two"}})", {"spaceUpdated: Space(s2, Two)"}},
        {R"({"type": "space.avatar_variants_ready", "payload": {"space_id": "s1"}})", {"avatarVariantsReady: s1"}},
        {R"({"type": "space.member_joined", "payload": {"space_id": "s1", "request_id": "r1", "join_type": "link"}})",
         {"memberJoined: SpaceMemberJoinedEvent(spaceId: s1, requestId: r1, joinType: link)"}},
        {R"({"type": "space.allow_invite_links.updated", "payload": {"space_id": "s9"}})",
         {"allowInviteLinksUpdated: SpaceAllowInviteLinksUpdatedEvent(spaceId: s9, allow: true)"}},
        {R"({"type": "space.allow_invite_links.updated", "payload": {"space_id": "s9", "allow_invite_links": false}})",
         {"allowInviteLinksUpdated: SpaceAllowInviteLinksUpdatedEvent(spaceId: s9, allow: false)"}},
        {R"({"type": "space.invitations_accepted", "payload": {}})",
         {"invitationsActivated: InvitationsActivatedEvent(acceptedCount: 0, spaceIds: )"}},
        {R"({"type": "space.invitations_accepted", "payload": {"accepted_count": 2, "space_ids": ["a", 7]}})",
         {"invitationsActivated: InvitationsActivatedEvent(acceptedCount: 2, spaceIds: a,7)"}},
        {R"({"type": "space.invitation_received", "payload": {"space_id": "s5", "inviter_id": "u2", "space_name": "Five"}})",
         {"invitationReceived: SpaceInvitationReceivedEvent(spaceId: s5, inviterId: u2, spaceName: Five)"}},
        {R"({"type": "space.invite_link.created", "payload": {"link": {"id": "l1", "space_id": "s1"}}})",
         {"inviteLinkCreated: SpaceInviteLinkCreatedEvent(spaceId: s1, linkId: l1)"}},
        {R"({"type": "space.invite_link.updated", "payload": {"link_id": "l2", "space_id": "s1"}})",
         {"inviteLinkUpdated: SpaceInviteLinkUpdatedEvent(spaceId: s1, linkId: l2)"}},
        {R"({"type": "space.invite_link.used", "payload": {"space_id": "s1", "link_id": "l1", "request_id": "r"}})",
         {"inviteLinkUsed: SpaceInviteLinkUsedEvent(spaceId: s1, linkId: l1, requestId: r)"}},
        {R"({"type": "space.invite_link.revoked", "payload": {"space_id": "s1", "link_id": "l1"}})",
         {"inviteLinkRevoked: SpaceInviteLinkRevokedEvent(spaceId: s1, linkId: l1)"}},
        {R"({"type": "space.join_requested", "payload": {"space_id": "s1", "user_id": "u", "display_name": "Anna", "user_display_name": "anna_k"}})",
         {"joinRequested: SpaceJoinRequestedEvent(spaceId: s1, linkId: , requestId: , userId: u) as Anna"}},
        {R"({"type": "space.join_requested", "payload": {"space_id": "s1", "user_display_name": "anna_k"}})",
         {"joinRequested: SpaceJoinRequestedEvent(spaceId: s1, linkId: , requestId: , userId: ) as anna_k"}},
        {R"({"type": "space.join_approved", "payload": {"request_id": "r"}})",
         {"joinApproved: SpaceJoinApprovedEvent(spaceId: , requestId: r)"}},
        {R"({"type": "space.join_rejected", "payload": {"space_id": "s3", "request_id": "r", "reason": "no", "reason_code": "full"}})",
         {"joinRejected: SpaceJoinRejectedEvent(spaceId: s3, requestId: r, reasonCode: full)"}},
        {R"({"type": "space.tags.updated", "payload": {"space_id": "s1"}})", {"tagsUpdated: s1"}},
        {R"({"type": "user.presence_changed", "payload": {"user_id": "u7", "online": true}})",
         {"presenceChanged: UserPresence(userId: u7, online: true, lastSeen: null)"}},
        {R"({"type": "user.presence_changed", "payload": {"user_id": "u7", "last_seen": "2026-01-15T12:00:00Z"}})",
         {"presenceChanged: UserPresence(userId: u7, online: false, lastSeen: 2026-01-15T12:00:00.000Z)"}},
        // Types no feature has claimed yet pass without a word.
        {R"({"type": "conversation.created", "payload": {"space_id": "s1"}})", {}},
        {R"({"type": "sync.status", "payload": {"needed": false}})", {}},
    };
    for (const Case &c : cases) {
        // The rows share one fixture, so lines left from the row before have to go first.
        decoded.lines.clear();
        LogCapture log;
        push(c.frame);
        EXPECT_EQ(decoded.lines, c.decoded) << c.frame;
        // Holds for each row, but matters most for the unclaimed types: they must be passed over
        // without a log line, unlike a claimed frame that cannot be read.
        EXPECT_FALSE(log.contains("FrameRouter")) << c.frame;
    }
}

TEST_F(FrameDecodersTest, AFrameThatCannotBeReadIsLoggedAndDroppedAndTheNextOneStillCounts) {
    struct Case {
        // Kept as a parsed object, not as text, because some rows are wrong only in the kind of a
        // value and the failure label is printed from the same object.
        QJsonObject frame;
        QString logged;  // a piece of the line saying why
    };
    // Leaving a field out and giving it the wrong kind are different things. A missing
    // "allow_invite_links" has a default, but the text "no" in its place drops the frame; the same
    // goes for "online" with "yes" and for "accepted_count" with 1.5, which is a number but not a
    // whole one. Fields without a default, such as the "space_id" of a created space, drop the
    // frame when they are missing. The payload itself has to be an object: absent, null, a list
    // and a text are all refused.
    const Case cases[] = {
        {jsonObject(R"({"type": 5, "payload": {}})"), "without a text \"type\""},
        {jsonObject(R"({"payload": {"space_id": "s1"}})"), "without a text \"type\""},
        {jsonObject(R"({"type": "space.created"})"), "\"space.created\" frame spaces could not read"},
        {jsonObject(R"({"type": "space.created", "payload": null})"), "\"payload\""},
        {jsonObject(R"({"type": "space.updated", "payload": [1]})"), "expected object, got array"},
        {jsonObject(R"({"type": "space.created", "payload": {"space_id": 9, "name": "bad"}})"), "\"space_id\""},
        {jsonObject(R"({"type": "space.created", "payload": {"name": "No id"}})"), "no \"space_id\""},
        {jsonObject(R"({"type": "space.avatar_variants_ready", "payload": {}})"), "no \"space_id\""},
        {jsonObject(R"({"type": "space.allow_invite_links.updated", "payload": {"space_id": "s1", "allow_invite_links": "no"}})"),
         "expected bool"},
        {jsonObject(R"({"type": "space.invitations_accepted", "payload": {"space_ids": "s1"}})"), "invitations could not read"},
        {jsonObject(R"({"type": "space.invitations_accepted", "payload": {"accepted_count": 1.5}})"), "accepted_count"},
        {jsonObject(R"({"type": "space.tags.updated", "payload": {}})"), "space tags could not read"},
        {jsonObject(R"({"type": "user.presence_changed", "payload": {"user_id": "u1", "online": "yes"}})"),
         "presence could not read"},
        {jsonObject(R"({"type": "user.presence_changed", "payload": "u1"})"), "presence could not read"},
    };
    for (const Case &c : cases) {
        const QString label = QString::fromUtf8(QJsonDocument(c.frame).toJson(QJsonDocument::Compact));
        decoded.lines.clear();
        // Made anew for each row, so the count below covers this frame alone.
        LogCapture log;
        client.pushEvent(c.frame);
        EXPECT_TRUE(decoded.lines.isEmpty()) << label.toStdString();
        // Exactly one line for each dropped frame: none would hide the loss, and several would
        // flood the log when a server keeps sending bad frames. The captured log is printed on
        // failure, since the wording is what usually needs looking at.
        ASSERT_EQ(log.count("FrameRouter: dropped"), 1) << label.toStdString() << "\n" << log.joined().toStdString();
        EXPECT_TRUE(log.contains(c.logged)) << label.toStdString() << "\n" << log.joined().toStdString();

        // Goes through the same router straight after the bad frame, which shows that the failure
        // neither broke the connection to the client nor stopped later frames. The bad frame left
        // no lines behind, so this one has to be the only entry.
        push(R"({"type": "space.tags.updated", "payload": {"space_id": "s1"}})");
        EXPECT_EQ(decoded.lines, QStringList{"tagsUpdated: s1"}) << label.toStdString();
    }
}

TEST_F(FrameDecodersTest, TheDropLineIsMaskedAndBounded) {
    LogCapture log;
    // Far longer than the limit checked below, so the line can pass only if the frame was
    // shortened before it was logged.
    const QString huge(200'000, QLatin1Char('x'));
    // The numeric "space_id" is what makes the frame unreadable and so brings its content into the
    // log. QJsonObject keeps its keys sorted, so "access_token" is written ahead of the long
    // "blob" and its mask is still there after the cut.
    client.pushEvent({{"type", "space.created"},
                      {"payload", QJsonObject{{"space_id", 1}, {"access_token", "SECRET-AT"}, {"blob", huge}}}});
    ASSERT_EQ(log.lines().size(), 1);
    const QString line = log.lines().first();
    EXPECT_FALSE(line.contains("SECRET-AT"));
    // The key stays readable and only the value is masked, so a maintainer can still see what the
    // frame contained.
    EXPECT_TRUE(line.contains("\"access_token\":\"***\""));
    EXPECT_LT(line.size(), 3000);
    EXPECT_TRUE(line.contains("cut"));
}

TEST_F(FrameDecodersTest, AStreamErrorReachesTheSessionSide) {
    // No frame is involved here: the client's error signal is raised directly and has to arrive as
    // the session decoder's connectionError, with its text unchanged.
    Q_EMIT client.messageStreamError("Connection reset by peer");
    EXPECT_EQ(decoded.lines, QStringList{"connectionError: Connection reset by peer"});
}

// Builds its own router instead of using the fixture, because decoders have to be registered,
// refused and destroyed one by one.
TEST(FrameRouterTest, ATypeHasOneReaderAndAGoneDecoderIsForgotten) {
    FakeWebSocketClient client;
    FrameRouter router(client);
    // Held by pointer so that it can be destroyed in the middle of the test while the router lives
    // on.
    auto tags = std::make_unique<SpaceTagFrameDecoder>();
    router.add(*tags);
    router.add(*tags);  // the same decoder again changes nothing

    // A second reader of a claimed type fails at registration, naming both.
    SpaceTagFrameDecoder rival;
    try {
        router.add(rival);
        // Reached only when add() did not throw; without it the test would pass over a rival that
        // was silently accepted.
        FAIL() << "a second reader was accepted";
    } catch (const std::logic_error &e) {
        // The message has to carry the disputed frame type, so the clash can be found from the
        // error alone.
        EXPECT_NE(std::string(e.what()).find("space.tags.updated"), std::string::npos);
    }

    int heard = 0;
    QObject::connect(tags.get(), &SpaceTagFrameDecoder::tagsUpdated, [&] { ++heard; });
    client.pushEvent(jsonObject(R"({"type": "space.tags.updated", "payload": {"space_id": "s1"}})"));
    // One and not two, although the decoder was added twice: the repeated add must not deliver a
    // frame a second time.
    EXPECT_EQ(heard, 1);

    // The decoder goes away without telling the router. The frame and the stream error that follow
    // must not reach the destroyed object.
    tags.reset();
    client.pushEvent(jsonObject(R"({"type": "space.tags.updated", "payload": {"space_id": "s1"}})"));
    Q_EMIT client.messageStreamError("gone");
    router.add(rival);  // the type is free again
    int rivalHeard = 0;
    QObject::connect(&rival, &SpaceTagFrameDecoder::tagsUpdated, [&] { ++rivalHeard; });
    client.pushEvent(jsonObject(R"({"type": "space.tags.updated", "payload": {"space_id": "s1"}})"));
    // Shows that the refused registration did no lasting harm to the rival: once the type is free
    // it receives the frame, and just once. The rival is declared after the router and so is
    // destroyed before it, which takes the same path as the reset above.
    EXPECT_EQ(rivalHeard, 1);
}
