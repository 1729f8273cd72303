// The rules of the guest sheets and the guest controls over the real holders.
#include "../../providers/calls/guest_holders_fixture.h"

#include "presentation/widgets/calls/call_guests_model.h"
#include "presentation/widgets/calls/guest_invite_sheet_model.h"
#include "presentation/widgets/calls/guest_lobby_sheet_model.h"

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Both sheets work on room r1 over the fixture's holders. The holders belong to the base, which is
// built before these models and destroyed after them, so the pointers handed over here stay valid
// throughout.
struct GuestSheetModelsTest : GuestHoldersFixture {
    GuestInviteSheetModel sheet{&invites, nullptr, nullptr};
    GuestLobbySheetModel lobbySheet{&lobby, &clock};

    GuestSheetModelsTest() {
        sheet.setRoomId("r1");
        lobbySheet.setRoomId("r1");
    }
    // Needs at least one link request to have been sent: last() must not be called on an empty
    // list, and the payload is dereferenced unchecked. Call it once the creation has been seen to
    // finish.
    QJsonObject lastGenerate() const { return *ws.requestsOf("voice.invite.generate").last().payload; }
    // Gathers one role over the rows in their shown order. A role that a row lacks becomes an
    // empty string, so it shows up in the comparison.
    QStringList rowValues(VariantRowsModel &rows, const QByteArray &role) const {
        QStringList out;
        for (const VariantRow &row : rows.rows()) out << row.values.value(QString::fromLatin1(role)).toString();
        return out;
    }
};

TEST_F(GuestSheetModelsTest, TheDefaultLinkIsAMonthUnlimitedWithEveryRightAndABlankLabelIsNoLabel) {
    // The answer is registered before create(), and the result arrives through the event loop,
    // hence the wait before anything is read.
    ws.replyWith("voice.invite.generate", guestLinkJson("new"));
    sheet.setLabel("   ");
    sheet.create();
    ASSERT_TRUE(spinUntil([&] { return sheet.hasCreatedLink(); }));
    const QJsonObject sent = lastGenerate();
    // A month here is 30 days: 30 × 24 × 60 = 43200 minutes. The 100 uses below stand for no
    // limit, which the settings summary words as "без лимита".
    EXPECT_EQ(sent.value("ttl_minutes").toInteger(), 43200);
    EXPECT_EQ(sent.value("max_uses").toInteger(), 100);
    // The key has to be missing altogether; sending an empty label would fail here.
    EXPECT_FALSE(sent.contains("label"));
    EXPECT_EQ(sent.value("permissions").toObject(),
              (QJsonObject{{"can_audio", true}, {"can_video", true}, {"can_screen_share", true}, {"can_chat", true}}));
    EXPECT_EQ(sheet.createdJoinUrl(), "https://calls.example/join/new");
}

TEST_F(GuestSheetModelsTest, AFailedCreationKeepsTheFormAndAnotherLinkKeepsTheSettings) {
    sheet.setTtlMinutes(1440);
    sheet.setMaxUses(1);
    sheet.setLabel("Собеседование");
    ws.replyWith("voice.invite.generate", {{"error", "boom"}});
    sheet.create();
    // Waits for both the end of the request and the error text, so that the form is looked at only
    // after the failure has been handled.
    ASSERT_TRUE(spinUntil([&] { return !invites.isGenerating() && !sheet.error().isEmpty(); }));
    EXPECT_FALSE(sheet.hasCreatedLink());
    EXPECT_EQ(sheet.label(), "Собеседование");

    ws.replyWith("voice.invite.generate", guestLinkJson("new", "Собеседование"));
    sheet.create();
    ASSERT_TRUE(spinUntil([&] { return sheet.hasCreatedLink(); }));
    EXPECT_EQ(lastGenerate().value("label").toString(), "Собеседование");
    // The label belongs to one link and is cleared on success, while the failed attempt above kept
    // it for the retry.
    EXPECT_TRUE(sheet.label().isEmpty());
    // Drops the created link but not the lifetime or the use limit: 1440 minutes still read as
    // "24ч" and one use as "1 раз".
    sheet.createAnother();
    EXPECT_FALSE(sheet.hasCreatedLink());
    EXPECT_EQ(sheet.summary(), "24ч · 1 раз");
    EXPECT_EQ(sheet.createButtonText(), "Создать ещё одну");
}

TEST_F(GuestSheetModelsTest, ActiveLinksComeFirstAndARevokeMarksItsRow) {
    // Active and inactive links are mixed on purpose. The active ones move to the front and both
    // groups keep their loaded order: a, b, then used, gone.
    loadLinks({guestLinkJson("used", "", "used"), guestLinkJson("a"), guestLinkJson("gone", "", "revoked"), guestLinkJson("b")});
    EXPECT_EQ(rowValues(*sheet.links(), "inviteToken"), (QStringList{"a", "b", "used", "gone"}));
    EXPECT_EQ(rowValues(*sheet.links(), "statusKind"), (QStringList{"active", "active", "other", "revoked"}));
    EXPECT_EQ(sheet.linksHeader(), "Созданные ссылки (4)");
    ws.replyWith("voice.invite.revoke", {});
    // Holding the answer keeps the request running, which is the only time the revoking mark can
    // be seen; after the release the row leaves the list.
    ws.holdReplies("voice.invite.revoke");
    sheet.revoke("b");
    pumpEvents();
    EXPECT_TRUE(sheet.links()->valueOf("b", "revoking").toBool());
    ws.release("voice.invite.revoke");
    ASSERT_TRUE(spinUntil([&] { return sheet.links()->rowOf("b") < 0; }));
}

TEST_F(GuestSheetModelsTest, TheLobbyOffersAdmitAllOnlyForMoreThanOneGuestAndDisablesItWhileAnyAdmitRuns) {
    EXPECT_TRUE(lobbySheet.showEmpty());
    EXPECT_EQ(lobbySheet.title(), "Ожидающие гости");
    // The lower-case name shows that initials are capitalised. One guest alone gets no button for
    // admitting all.
    loadGuests({waitingGuestJson("g_1", "анна петрова")});
    EXPECT_FALSE(lobbySheet.showAdmitAll());
    EXPECT_FALSE(lobbySheet.showEmpty());
    EXPECT_EQ(lobbySheet.guests()->valueOf("g_1", "initials").toString(), "АП");
    EXPECT_EQ(lobbySheet.guests()->valueOf("g_1", "subtitle").toString(), "1 мин назад");
    // g_1 is loaded a second time and the title still counts two, so a reload does not double a
    // guest.
    loadGuests({waitingGuestJson("g_1", "Анна"), waitingGuestJson("g_2", "Борис")});
    EXPECT_TRUE(lobbySheet.showAdmitAll());
    EXPECT_EQ(lobbySheet.title(), "Ожидающие гости (2)");

    ws.replyWith("voice.guest.admit", {});
    ws.holdReplies("voice.guest.admit");
    lobbySheet.admit("g_1");
    pumpEvents();
    EXPECT_TRUE(lobbySheet.isAnyAdmitting());
    EXPECT_TRUE(lobbySheet.guests()->valueOf("g_1", "admitting").toBool());
    // Admitting and rejecting are marked separately, so a running admission must not show as a
    // rejection.
    EXPECT_FALSE(lobbySheet.guests()->valueOf("g_1", "rejecting").toBool());
    ws.release("voice.guest.admit");
    ASSERT_TRUE(spinUntil([&] { return !lobbySheet.isAnyAdmitting(); }));
    EXPECT_EQ(lobbySheet.guests()->rowOf("g_1"), -1);
}

// The right counts only if it was loaded for the very space the channel belongs to. In the last
// case both ids are empty and therefore equal, yet nothing is offered: equality alone is not
// enough.
TEST(GuestControlsRule, OfferedOnlyInTheChannelsCallWithTheRightOfItsSpace) {
    struct Case {
        const char *name;
        bool connectedHere;
        std::optional<QString> channelSpace;
        std::optional<QString> permissionSpace;
        bool canModerate;
        bool offered;
    };
    const QList<Case> cases = {
        {"moderator in the call", true, QString("s1"), QString("s1"), true, true},
        {"not in this channel's call", false, QString("s1"), QString("s1"), true, false},
        {"no right", true, QString("s1"), QString("s1"), false, false},
        {"rights of another space", true, QString("s1"), QString("s2"), true, false},
        {"rights not loaded", true, QString("s1"), std::nullopt, true, false},
        {"channel of no space", true, QString(""), QString(""), true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(guestControlsOffered(c.connectedHere, c.channelSpace, c.permissionSpace, c.canModerate), c.offered) << c.name;
}

} // namespace
