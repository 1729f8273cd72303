// The guest invite and lobby commands through the real voice repository over an in-memory
// WebSocket client: what is refused before anything is sent, what goes out, and how the service's
// links are read.
#include "../../../support/async_helpers.h"
#include "../../../support/fake_websocket_client.h"
#include "../../../support/manual_clock.h"

#include "core/config/api_config.h"
#include "core/logging/api_logger.h"
#include "data/repositories/rtc_repository_impl.h"
#include "domain/use_cases/rtc/guest_invite_use_cases.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The client, the repository and two of the use cases share one manual clock, so dates worked out
// from the current time can be compared exactly. The declaration order matters: each member is
// built from those above it.
struct GuestInviteCommandsTest : ::testing::Test {
    ManualClock clock;
    FakeWebSocketClient ws{&clock};
    ApiConfig config;
    ApiLogger logger{LogLevel::error};
    RtcRepositoryImpl repository{ws, config, logger, &clock};
    GenerateGuestInviteUseCase generate{repository, clock};
    ListGuestInvitesUseCase list{repository, clock};
    RevokeGuestInviteUseCase revoke{repository};
    ListWaitingGuestsUseCase listGuests{repository};
    AdmitGuestUseCase admit{repository};
    RejectGuestUseCase reject{repository};

    // The expiry expected for a link without a readable date: 7 * 24 * 3600 = 604800 seconds after
    // the manual clock's time, which stands still in these tests.
    QDateTime weekFromNow() const { return clock.now().toLocalTime().addSecs(7 * 24 * 3600); }
};

// Tries each limit on both sides: lifetimes of 1 and 43200 minutes pass while 0 and 43201 fail,
// and 100 uses pass while 101 fail. The last row breaks two rules and must report the lifetime.
TEST_F(GuestInviteCommandsTest, LinkSettingsOutsideTheirBoundsAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char *name;
        QString room;
        qint64 ttl;
        qint64 uses;
        // No label and an empty label differ: an absent one is accepted, while a present but empty
        // one is refused.
        std::optional<QString> label;
        QString refusal;  // empty: sent
    };
    const QString fifty(50, QLatin1Char('a'));
    const QList<Case> cases = {
        {"no room", "", 60, 1, std::nullopt, "roomId не может быть пустым"},
        {"ttl 0", "r1", 0, 1, std::nullopt, "ttlMinutes должен быть от 1 до 43200"},
        {"ttl 1", "r1", 1, 1, std::nullopt, ""},
        {"ttl 43200", "r1", 43200, 1, std::nullopt, ""},
        {"ttl 43201", "r1", 43201, 1, std::nullopt, "ttlMinutes должен быть от 1 до 43200"},
        {"uses 0", "r1", 60, 0, std::nullopt, "maxUses должен быть от 1 до 100"},
        {"uses 100", "r1", 60, 100, std::nullopt, ""},
        {"uses 101", "r1", 60, 101, std::nullopt, "maxUses должен быть от 1 до 100"},
        {"empty label", "r1", 60, 1, QString(), "label должен быть от 1 до 50 символов"},
        {"label of 50", "r1", 60, 1, fifty, ""},
        {"label of 51", "r1", 60, 1, fifty + "b", "label должен быть от 1 до 50 символов"},
        {"ttl checked before uses", "r1", 0, 0, std::nullopt, "ttlMinutes должен быть от 1 до 43200"},
    };
    // One scripted reply serves all accepted rows, since clearing the requests in the loop leaves
    // it in place.
    ws.replyWith("voice.invite.generate", {{"invite_token", "t1"}, {"join_url", "https://x/join/t1"}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ws.clearRequests();
        // The call takes the uses before the lifetime, the reverse of their order in the table.
        // Both are integers, so the compiler would not notice a swap.
        const auto result = runTask(generate.execute(c.room, true, true, true, true, c.label, c.uses, c.ttl));
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
            EXPECT_EQ(ws.count("voice.invite.generate"), 1);
        } else {
            ASSERT_TRUE(result.isFailure());
            // The refusal has to be a ValidationException, which sets it apart from an error
            // reported by the service.
            EXPECT_NE(dynamic_cast<const ValidationException *>(&result.error()), nullptr);
            EXPECT_EQ(result.errorMessage(), c.refusal);
            EXPECT_EQ(ws.count("voice.invite.generate"), 0);
        }
    }
}

TEST_F(GuestInviteCommandsTest, ACreationSendsTheRoomLimitsLabelAndRightsWithoutAutomaticAdmission) {
    ws.replyWith("voice.invite.generate",
                 {{"invite_token", "t1"}, {"join_url", "https://x/join/t1"}, {"max_uses", 5}, {"label", "Интервью"}});
    // The true flags, first and fourth, come out below as audio and video, so the flags do not
    // follow the order in which the permissions are listed there. After the label come 5 uses and
    // 1440 minutes.
    const auto result = runTask(generate.execute("r1", true, false, false, true, QString("Интервью"), 5, 1440));
    ASSERT_TRUE(result.isSuccess());
    const QJsonObject sent = *ws.requestsOf("voice.invite.generate").first().payload;
    EXPECT_EQ(sent.value("room_id").toString(), "r1");
    EXPECT_EQ(sent.value("max_uses").toInteger(), 5);
    EXPECT_EQ(sent.value("ttl_minutes").toInteger(), 1440);
    // Compared as a JSON value and not through toBool(), which would also give false if the field
    // were missing.
    EXPECT_EQ(sent.value("auto_admit"), QJsonValue(false));
    EXPECT_EQ(sent.value("label").toString(), "Интервью");
    // The whole object is compared, so refused rights must be sent as explicit false values and
    // not left out.
    EXPECT_EQ(sent.value("permissions").toObject(),
              (QJsonObject{{"can_audio", true}, {"can_video", true}, {"can_screen_share", false}, {"can_chat", false}}));
    EXPECT_EQ(result.value().inviteToken, "t1");
    EXPECT_EQ(result.value().label, QString("Интервью"));
}

// Reads one link per row and checks the values filled in for absent fields: one use allowed,
// status "active", none used and an expiry a week ahead.
TEST_F(GuestInviteCommandsTest, ListedLinksReadTheirDatesAndFillWhatIsMissing) {
    struct Case {
        const char *name;
        QJsonObject link;
        QDateTime expires;
        qint64 maxUses;
        QString status;
    };
    // Equals the number in the first row, which is read as seconds since the epoch.
    const QDateTime epochDate = QDateTime::fromSecsSinceEpoch(1800000000).toLocalTime();
    // The date may come as a number or as ISO text. Text that is no date, a value of another type
    // and a missing field all fall back to a week from now instead of failing the list.
    const QList<Case> cases = {
        {"seconds since the epoch", {{"expires_at", 1800000000}, {"max_uses", 3}, {"status", "used"}}, epochDate, 3, "used"},
        {"ISO text", {{"expires_at", "2027-01-02T03:04:05Z"}}, QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5), Qt::UTC).toLocalTime(), 1, "active"},
        {"unreadable text", {{"expires_at", "soon"}}, weekFromNow(), 1, "active"},
        {"another kind", {{"expires_at", true}}, weekFromNow(), 1, "active"},
        {"missing", {}, weekFromNow(), 1, "active"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the reply of the previous row, so each listing returns exactly this one link.
        ws.replyWith("voice.invite.list", {{"invites", QJsonArray{c.link}}});
        const auto result = runTask(list.execute("r1"));
        ASSERT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
        ASSERT_EQ(result.value().size(), 1);
        const GuestInviteLinkEntity &link = result.value().first();
        EXPECT_EQ(link.expiresAt, c.expires);
        EXPECT_EQ(link.maxUses, c.maxUses);
        EXPECT_EQ(link.status, c.status);
        // None of the links states how often it was used, so every row expects zero.
        EXPECT_EQ(link.usesCount, 0);
    }
}

TEST_F(GuestInviteCommandsTest, AValueOfTheWrongKindFailsTheListAsAnUnknownError) {
    // The count is the text "3" and not a number. Unlike an unreadable date, this gets no
    // substitute value: the whole list fails.
    ws.replyWith("voice.invite.list", {{"invites", QJsonArray{QJsonObject{{"invite_token", "t1"}, {"uses_count", "3"}}}}});
    const auto result = runTask(list.execute("r1"));
    ASSERT_TRUE(result.isFailure());
    EXPECT_NE(dynamic_cast<const UnknownApiException *>(&result.error()), nullptr);
    // The message has to arrive without the general prefix that an unexpected exception may get.
    EXPECT_FALSE(result.errorMessage().startsWith("Unexpected error"));
}

// The scripted code PERMISSION_DENIED must come out as a PermissionException with the service's
// text unchanged, so that callers can tell it from other failures.
TEST_F(GuestInviteCommandsTest, AServiceRefusalPassesAsItsOwnKind) {
    ws.replyWith("voice.invite.revoke", {{"error", "voice:moderate permission required"}, {"code", "PERMISSION_DENIED"}});
    const auto result = runTask(revoke.execute("t1"));
    ASSERT_TRUE(result.isFailure());
    EXPECT_NE(dynamic_cast<const PermissionException *>(&result.error()), nullptr);
    EXPECT_EQ(result.errorMessage(), "voice:moderate permission required");
}

// With both ids empty the room is reported, which fixes the order of the checks. Revoking needs
// only its token.
TEST_F(GuestInviteCommandsTest, LobbyCommandsNeedTheRoomThenTheGuest) {
    struct Case {
        const char *name;
        std::function<QCoro::Task<Result<void>>()> run;
        QString refusal;
    };
    const QList<Case> cases = {
        {"admit without room", [&] { return admit.execute("", "g_1"); }, "roomId не может быть пустым"},
        {"admit without guest", [&] { return admit.execute("r1", ""); }, "guestId не может быть пустым"},
        {"reject without both", [&] { return reject.execute("", ""); }, "roomId не может быть пустым"},
        {"reject without guest", [&] { return reject.execute("r1", ""); }, "guestId не может быть пустым"},
        {"revoke without token", [&] { return revoke.execute(""); }, "inviteToken не может быть пустым"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = runTask(c.run());
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(result.errorMessage(), c.refusal);
    }
    // Checked once after the loop: the list was never cleared, so it covers all the rows together.
    EXPECT_TRUE(ws.requests().isEmpty());
    // Stands outside the table because listing returns guests, while the rows hold tasks without a
    // value.
    EXPECT_EQ(runTask(listGuests.execute("")).errorMessage(), "roomId не может быть пустым");
}

} // namespace
