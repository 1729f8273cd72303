// The host's guest invite links: creation, revoke, claims by guests and what each failure shows.
#include "guest_holders_fixture.h"

using namespace vintorra;
using namespace vintorra::testing;

namespace {

using GuestInviteProviderTest = GuestHoldersFixture;

// Eight failures run against one holder that already has a link, so a row also shows that the
// error text of the row before is replaced and that the generating flag falls after a failure.
TEST_F(GuestInviteProviderTest, AFailedCreationShowsTheTextOfItsKindAndAddsNoLink) {
    struct Case {
        const char *name;
        QJsonObject reply;
        qint64 ttl;
        QString shown;
    };
    // A refusal may come as a grpc_code, as a code beside the error, or only as words in the
    // error: "no permission here" has no code and still gives the permission text, while "boom"
    // falls to the general one. The settings row raises the ttl from 60 to 43201. The last row
    // sends a number where the token should be text, which must end as a failure and not as a
    // link.
    const QList<Case> cases = {
        {"rate limit", {{"grpc_code", "RATE_LIMIT"}}, 60, "Превышен лимит создания ссылок. Попробуйте позже."},
        {"permission refusal", {{"error", "voice:moderate permission required"}, {"code", "PERMISSION_DENIED"}}, 60,
         "Недостаточно прав для создания ссылок"},
        {"permission in the text", {{"error", "no permission here"}}, 60, "Недостаточно прав для создания ссылок"},
        {"PERMISSION_DENIED in the text", {{"error", "PERMISSION_DENIED: moderators only"}}, 60,
         "Недостаточно прав для создания ссылок"},
        {"unknown room", {{"error", "NOT_FOUND: room"}}, 60, "Комната не найдена"},
        {"anything else", {{"error", "boom"}}, 60, "Не удалось создать ссылку"},
        {"refused settings", {}, 43201, "Не удалось создать ссылку"},
        {"reply of the wrong kind", {{"invite_token", 7}}, 60, "Не удалось создать ссылку"},
    };
    loadLinks({guestLinkJson("old")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ws.replyWith("voice.invite.generate", c.reply);
        runTask(invites.generateLink("r1", true, true, true, true, std::nullopt, 100, c.ttl));
        EXPECT_EQ(invites.errorText(), c.shown);
        EXPECT_EQ(tokens(), QStringList{"old"});
        EXPECT_FALSE(invites.isGenerating());
    }
}

TEST_F(GuestInviteProviderTest, ACreationWhileOneRunsIsDroppedAndTheNewLinkGoesFirst) {
    loadLinks({guestLinkJson("old")});
    ws.replyWith("voice.invite.generate", guestLinkJson("new"));
    // The held reply keeps the first creation running, so the second call meets it half-way.
    ws.holdReplies("voice.invite.generate");
    Pending<void> first(invites.generateLink("r1", true, true, true, true, QString("A"), 1, 60));
    Pending<void> second(invites.generateLink("r1", true, true, true, true, QString("B"), 1, 60));
    pumpEvents();
    // The second call ends without waiting for the held reply, and the count of 1 shows that it
    // sent nothing: the link labelled B is dropped, not queued.
    EXPECT_TRUE(second.done());
    EXPECT_EQ(ws.count("voice.invite.generate"), 1);
    EXPECT_TRUE(invites.isGenerating());
    ws.release("voice.invite.generate");
    ASSERT_TRUE(spinUntil([&] { return first.done(); }));
    EXPECT_EQ(tokens(), (QStringList{"new", "old"}));
    EXPECT_FALSE(invites.isGenerating());
}

TEST_F(GuestInviteProviderTest, ARevokeRunsOncePerTokenAndTheLinkGoesOnlyWhenItSucceeds) {
    loadLinks({guestLinkJson("a"), guestLinkJson("b")});
    ws.replyWith("voice.invite.revoke", {});
    ws.holdReplies("voice.invite.revoke");
    Pending<void> first(invites.revokeLink("a"));
    // The guard goes by token: a is already being revoked, so this call sends no second request.
    Pending<void> again(invites.revokeLink("a"));
    pumpEvents();
    EXPECT_EQ(ws.count("voice.invite.revoke"), 1);
    EXPECT_TRUE(invites.revokingTokens().contains("a"));
    EXPECT_EQ(tokens(), (QStringList{"a", "b"})) << "still there while the revoke runs";
    ws.release("voice.invite.revoke");
    ASSERT_TRUE(spinUntil([&] { return first.done(); }));
    EXPECT_EQ(tokens(), QStringList{"b"});
    EXPECT_TRUE(invites.revokingTokens().isEmpty());

    // Removal waits for success, so a refused revoke leaves b in the list and sets only the error
    // text.
    ws.replyWith("voice.invite.revoke", {{"error", "boom"}});
    runTask(invites.revokeLink("b"));
    EXPECT_EQ(tokens(), QStringList{"b"});
    EXPECT_EQ(invites.errorText(), "Не удалось отозвать ссылку");
}

TEST_F(GuestInviteProviderTest, AClaimChangesOnlyTheUsesAndStatusOfItsLink) {
    loadLinks({guestLinkJson("a", "Интервью"), guestLinkJson("b")});
    // Taken by value, so it keeps the old fields while the holder changes its own link.
    const GuestInviteLinkEntity before = invites.links().first();
    // Attached after the load, so that only the signals caused by claims are counted.
    QSignalSpy changes(&invites, &GuestInviteProvider::changed);

    deliver(InviteClaimedEvent("unknown", 3, "used"));
    EXPECT_EQ(changes.count(), 0) << "a claim of another link tells nobody";

    deliver(InviteClaimedEvent("a", 5, "used"));
    EXPECT_EQ(changes.count(), 1);
    // The whole entity is compared with a copy that differs in status and uses alone, here from
    // active and 1 to used and 5, so a change to another compared field would show.
    EXPECT_EQ(invites.links().first(), before.copyWith("used", 5));
    EXPECT_EQ(invites.links().first().label, QString("Интервью"));
    EXPECT_EQ(invites.links().at(1).status, "active");
}

TEST_F(GuestInviteProviderTest, AFailedLoadKeepsTheLinksAndTheNextActionClearsTheError) {
    loadLinks({guestLinkJson("a")});
    ws.replyWith("voice.invite.list", {{"error", "boom"}});
    runTask(invites.loadLinks("r1"));
    EXPECT_EQ(invites.errorText(), "Не удалось загрузить ссылки");
    EXPECT_EQ(tokens(), QStringList{"a"});
    ws.replyWith("voice.invite.revoke", {});
    // Holding the revoke lets the test look while it runs: the error of the failed load has to go
    // when the action starts, not when it succeeds.
    ws.holdReplies("voice.invite.revoke");
    Pending<void> revoking(invites.revokeLink("a"));
    pumpEvents();
    EXPECT_TRUE(invites.errorText().isEmpty());
    // The revoke is let finish, so that no flow is still pending when the fixture is torn down.
    ws.release("voice.invite.revoke");
    ASSERT_TRUE(spinUntil([&] { return revoking.done(); }));
}

TEST_F(GuestInviteProviderTest, SignOutDropsTheLinksAndALateReply) {
    ws.replyWith("voice.invite.list", {{"invites", QJsonArray{guestLinkJson("a")}}});
    ws.holdReplies("voice.invite.list");
    Pending<void> load(invites.loadLinks("r1"));
    pumpEvents();
    // Sign-out comes while the list is still on its way, so the release below answers a holder
    // that has already been reset. The load must still finish, but without bringing link a back or
    // leaving the loading flag set.
    runTask(invites.resetForSignOut());
    ws.release("voice.invite.list");
    ASSERT_TRUE(spinUntil([&] { return load.done(); }));
    EXPECT_TRUE(invites.links().isEmpty());
    EXPECT_FALSE(invites.isLoading());
}

} // namespace
