/*
 * Checks the session texts on their own, then the sessions provider over the real use cases and
 * repository with a fake socket. Loading splits the sessions into a tile for the current device
 * and a list model for the others, and a successful revoke loads the list again. The tests set the
 * canned list reply before the step that reads it. Held replies keep a request open, so that
 * overlapping calls and an early release of the provider can be tried.
 */
#include "core/logging/api_logger.h"
#include "data/repositories/session_repository_impl.h"
#include "domain/use_cases/users/list_sessions_use_case.h"
#include "domain/use_cases/users/revoke_all_sessions_use_case.h"
#include "domain/use_cases/users/revoke_session_use_case.h"
#include "presentation/providers/sessions_provider.h"
#include "presentation/utils/session_texts.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "manual_clock.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The last use is fixed at 11:00, and the "1 ч. назад" expected further down rests on the manual
// clock starting about an hour after it. Changing either one changes that text.
QJsonObject session(const QString &id, bool current = false) {
    return {{"session_id", id}, {"device_name", "Device " + id}, {"device_type", "desktop"},
            {"last_used_at", "2026-01-15T11:00:00Z"}, {"created_at", "2026-01-01T00:00:00Z"}, {"is_current", current}};
}

struct SessionsProviderTest : ::testing::Test {
    // Replaces the reply for list requests from here on. Calling it again before a revoke decides
    // what the reload will find.
    void list(const QJsonArray &sessions) { client.replyWith("auth.sessions.list", QJsonObject{{"sessions", sessions}}); }

    ManualClock clock;
    FakeWebSocketClient client;
    ApiLogger logger{LogLevel::error};
    SessionRepositoryImpl repository{client, ApiConfig{}, logger};
    ListSessionsUseCase listUseCase{repository};
    RevokeSessionUseCase revokeUseCase{repository};
    RevokeAllSessionsUseCase revokeAllUseCase{repository};
    // Declared last so that it goes before the use cases and the clock it was given, and held by
    // pointer so that a test can release it early.
    std::unique_ptr<SessionsProvider> provider =
        std::make_unique<SessionsProvider>(listUseCase, revokeUseCase, revokeAllUseCase, clock);
};

} // namespace

// The ages sit near the edges of each wording: 3540 seconds is still 59 minutes and 3600 is one
// hour, while 23 * 3600 + 3599 = 86399 seconds, one short of a day, is still 23 hours. Six days
// back is counted in days, and eight days back is written as a date.
TEST(SessionTexts, LastUsedAndSubtitle) {
    const QDateTime now(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
    const std::pair<qint64, const char *> cases[] = {
        {30, "Только что"}, {59 * 60, "59 мин. назад"}, {3600, "1 ч. назад"}, {23 * 3600 + 3599, "23 ч. назад"},
        {25 * 3600, "Вчера"}, {6 * 86400, "6 дн. назад"}, {8 * 86400, "07.01.2026"},
    };
    for (const auto &[ago, text] : cases) EXPECT_EQ(SessionTexts::lastUsed(now.addSecs(-ago), now), text) << ago;
    // The date is the sent time's own date, not the local one.
    const QDateTime east = QDateTime::fromString("2026-01-01T23:30:00-05:00", Qt::ISODate);
    EXPECT_EQ(SessionTexts::lastUsed(east, now), "01.01.2026");

    Session s;
    EXPECT_EQ(SessionTexts::subtitle(s), "");
    s.ipAddress = "10.0.0.1";
    EXPECT_EQ(SessionTexts::subtitle(s), "10.0.0.1");
    s.location = "Москва";
    EXPECT_EQ(SessionTexts::subtitle(s), "Москва • 10.0.0.1");
    EXPECT_EQ(SessionTexts::deviceIcon("unknown"), "devices");
    EXPECT_EQ(SessionTexts::deviceIcon("mobile"), "phone");
}

TEST_F(SessionsProviderTest, LoadSplitsCurrentFromOthersAndKeepsTheListOnFailure) {
    list({session("a", true), session("b"), session("c")});
    runTask(provider->loadSessions());
    EXPECT_TRUE(provider->hasCurrent());
    EXPECT_EQ(provider->currentTile()["deviceName"].toString(), "Device a");
    ASSERT_EQ(provider->others()->rowCount(), 2);
    EXPECT_EQ(provider->others()->index(0).data(SessionListModel::SessionIdRole).toString(), "b");
    EXPECT_EQ(provider->others()->index(0).data(SessionListModel::LastUsedRole).toString(), "1 ч. назад");

    // A failed reload sets the error text but leaves the three sessions of the first load, one
    // current and two others, in place.
    client.replyError("auth.sessions.list", "backend down");
    runTask(provider->loadSessions());
    EXPECT_EQ(provider->errorText(), "backend down");
    EXPECT_EQ(provider->sessions().size(), 3);
}

TEST_F(SessionsProviderTest, RevokeReloadsAndASecondRevokeWhileOneRunsIsRefused) {
    list({session("a", true), session("b"), session("c")});
    runTask(provider->loadSessions());
    client.replyWith("auth.sessions.revoke", QJsonObject{{"success", true}});
    // Holding the reply keeps the first revoke running while the second is tried. The second must
    // finish at once with false and send nothing, which the single revoke request counted below
    // confirms.
    client.holdReplies("auth.sessions.revoke");
    Pending<bool> first(provider->revokeSession("b"));
    Pending<bool> second(provider->revokeSession("c"));
    ASSERT_TRUE(second.done());
    EXPECT_FALSE(second.value());
    EXPECT_TRUE(provider->revoking());
    // Set before the release, because the reload follows the revoke reply straight away and would
    // otherwise still find "b". The list count of 2 is the first load plus this reload.
    list({session("a", true), session("c")});
    client.release("auth.sessions.revoke");
    ASSERT_TRUE(spinUntil([&] { return first.done(); }));
    EXPECT_TRUE(first.value());
    EXPECT_FALSE(provider->revoking());
    EXPECT_EQ(client.count("auth.sessions.revoke"), 1);
    EXPECT_EQ(client.count("auth.sessions.list"), 2);
    ASSERT_EQ(provider->others()->rowCount(), 1);
    EXPECT_EQ(provider->others()->index(0).data(SessionListModel::SessionIdRole).toString(), "c");
}

// A refusal by the service and an error are told apart: "success" false gives false with no error
// text and no reload, while an error reply also gives false but leaves its message.
TEST_F(SessionsProviderTest, RevokeOutcomes) {
    list({session("a", true), session("b")});
    runTask(provider->loadSessions());
    client.replyWith("auth.sessions.revoke", QJsonObject{{"success", false}});
    EXPECT_FALSE(runTask(provider->revokeSession("b")));
    EXPECT_EQ(provider->errorText(), "");
    EXPECT_EQ(client.count("auth.sessions.list"), 1);  // nothing reloaded

    client.replyError("auth.sessions.revoke", "Session not found");
    EXPECT_FALSE(runTask(provider->revokeSession("b")));
    EXPECT_EQ(provider->errorText(), "Session not found");

    // Zero revoked sessions still counts as success. This call also clears the "Session not found"
    // text left by the revoke before it.
    client.replyWith("auth.sessions.revoke_all_except_current", QJsonObject{{"revoked_count", 0}});
    list({session("a", true)});
    EXPECT_TRUE(runTask(provider->revokeAllExceptCurrent()));
    EXPECT_EQ(provider->otherCount(), 0);
    EXPECT_EQ(provider->errorText(), "");
}

TEST_F(SessionsProviderTest, AReleasedHolderIgnoresLateReplies) {
    client.holdReplies("auth.sessions.list");
    list({session("a", true)});
    Pending<void> load(provider->loadSessions());
    // The provider goes while its load is waiting for the reply. The pending task must still run
    // to its end without an exception, and so without relying on the released object.
    provider.reset();
    client.release("auth.sessions.list");
    ASSERT_TRUE(spinUntil([&] { return load.done(); }));
    EXPECT_FALSE(load.failed());
}
