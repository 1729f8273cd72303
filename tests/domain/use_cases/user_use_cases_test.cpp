/*
 * Runs the user and session use cases through the real repositories over a fake WebSocket client,
 * so each test covers the input check, the message sent and the reading of the reply. A test
 * scripts the answer for a message type, runs the use case's coroutine to its end with `runTask`,
 * then compares the result with what the client recorded. Refused input is checked from both
 * sides: by its error text and by a request count that has not grown. The time zone test needs no
 * client and reads the fixed list directly.
 */
#include "core/logging/api_logger.h"
#include "data/repositories/session_repository_impl.h"
#include "data/repositories/user_repository_impl.h"
#include "domain/use_cases/users/get_user_public_profile_use_case.h"
#include "domain/use_cases/users/iana_timezones.h"
#include "domain/use_cases/users/list_sessions_use_case.h"
#include "domain/use_cases/users/revoke_all_sessions_use_case.h"
#include "domain/use_cases/users/revoke_session_use_case.h"
#include "domain/use_cases/users/update_profile_use_case.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

TEST(IanaTimezones, TheFixedListOf2021aNames) {
    const QStringList &all = IanaTimezones::all();
    EXPECT_EQ(all.size(), 426);
    EXPECT_EQ(all.mid(0, 3), QStringList({"Africa/Abidjan", "Africa/Accra", "Africa/Addis_Ababa"}));
    // With 426 names, `mid(423)` is the tail at indices 423 to 425, so both ends of the list are
    // pinned along with its size.
    EXPECT_EQ(all.mid(423), QStringList({"Pacific/Wake", "Pacific/Wallis", "UTC"}));
    // The sorted copy equals the original only if the list is already in ascending, case-sensitive
    // order; a name added out of place fails here.
    QStringList sorted = all;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    EXPECT_EQ(sorted, all);
    for (const char *kept : {"Europe/Kiev", "Pacific/Enderbury", "America/Nipigon", "America/Godthab", "Europe/Nicosia",
                             "Europe/Moscow", "UTC", "Asia/Choibalsan"})
        EXPECT_TRUE(IanaTimezones::isValid(kept)) << kept;
    // Matching is exact: a different case, a leading space, an offset form or an empty string is
    // refused, as are names newer than the list.
    for (const char *absent : {"Europe/Kyiv", "Pacific/Kanton", "America/Ciudad_Juarez", "America/Nuuk", "europe/moscow",
                               " Europe/Moscow", "UTC+3", "Etc/UTC", ""})
        EXPECT_FALSE(IanaTimezones::isValid(absent)) << absent;
}

namespace {

// The repositories take `client` and `logger` in their initializers, so both have to be declared
// above them.
struct UseCaseTest : ::testing::Test {
    FakeWebSocketClient client;
    ApiLogger logger{LogLevel::error};
    UserRepositoryImpl users{client, ApiConfig{}, logger};
    SessionRepositoryImpl sessions{client, ApiConfig{}, logger};
};

} // namespace

TEST_F(UseCaseTest, ProfileUpdateChecksBeforeSending) {
    client.replyWith("user.update_profile", QJsonObject{{"success", true}});
    UpdateProfileUseCase update(users);
    // Each of these letters is one UTF-16 unit but two bytes in UTF-8, so a limit counted in bytes
    // would refuse this name at 200.
    const QString hundred(100, QChar(u'я'));
    // The emoji is a surrogate pair: 99 + 2 passes the limit of 100, although a count of code
    // points would give exactly 100 and accept it.
    const QString emojiOverflow = QString(99, 'a') + QString::fromUtf8("😀");  // 101 UTF-16 units
    struct Case {
        QString first, last, zone;
        QString error;  // empty: accepted
    };
    // Each refused row breaks one rule only, so its message shows which check answered. An empty
    // zone is accepted, while a zone that is given must be a listed name; an offset such as +03:00
    // is not.
    const Case cases[] = {
        {hundred, hundred, "", ""},
        {hundred + "x", "", "", "Имя не может быть длиннее 100 символов"},
        {"", emojiOverflow, "", "Фамилия не может быть длиннее 100 символов"},
        {"A", "B", "Europe/Moscow", ""},
        {"A", "B", "europe/moscow", "Неверный часовой пояс"},
        {"A", "B", "Europe/Kyiv", "Неверный часовой пояс"},
        {"A", "B", "+03:00", "Неверный часовой пояс"},
    };
    int sent = 0;
    for (const Case &c : cases) {
        const auto result = runTask(update.execute(std::nullopt, c.first, c.last, c.zone));
        if (c.error.isEmpty()) {
            EXPECT_TRUE(result.isSuccess()) << c.first.size();
            ++sent;
        } else {
            EXPECT_EQ(result.errorMessage(), c.error);
            EXPECT_EQ(result.error().kindName(), "ValidationException");
        }
    }
    // Two of the seven rows are accepted, so two requests are expected; a third would mean that a
    // refused update still reached the connection.
    EXPECT_EQ(client.count("user.update_profile"), sent);
}

TEST_F(UseCaseTest, PublicProfileNeedsBothIds) {
    GetUserPublicProfileUseCase get(users);
    EXPECT_EQ(runTask(get.execute("", "u")).errorMessage(), "space_id is required");
    EXPECT_EQ(runTask(get.execute("s", "")).errorMessage(), "user_id is required");
    EXPECT_EQ(client.count("user.get"), 0);
}

TEST_F(UseCaseTest, SessionsAreReadStrictly) {
    ListSessionsUseCase list(sessions);
    const QJsonObject current{{"session_id", "a"}, {"device_name", "Work PC"}, {"device_type", "desktop"},
                              {"last_used_at", "2026-01-15T11:59:30Z"}, {"created_at", "2025-12-01T08:00:00Z"},
                              {"is_current", true}};
    // Leaves out the device name, the device type and the current flag, which a session may lack,
    // and gives one time with an offset other than UTC.
    const QJsonObject bare{{"session_id", "b"}, {"last_used_at", "2026-01-10T10:00:00+03:00"},
                           {"created_at", "2026-01-01T00:00:00Z"}};
    client.replyWith("auth.sessions.list", QJsonObject{{"sessions", QJsonArray{current, bare}}});
    const auto loaded = runTask(list.execute());
    ASSERT_TRUE(loaded.isSuccess());
    ASSERT_EQ(loaded.value().size(), 2);
    EXPECT_TRUE(loaded.value()[0].isCurrent);
    EXPECT_EQ(loaded.value()[1].deviceType, "unknown");
    // The offset from the reply is kept (10800 seconds) instead of the time being converted to
    // UTC.
    EXPECT_EQ(loaded.value()[1].lastUsedAt.offsetFromUtc(), 3 * 3600);
    EXPECT_FALSE(client.requestsOf("auth.sessions.list")[0].payload.has_value());

    // A reply without a `sessions` array is an empty list, not a failure.
    client.replyWith("auth.sessions.list", QJsonObject{});
    EXPECT_TRUE(runTask(list.execute()).value().isEmpty());

    for (const char *broken : {"last_used_at", "created_at"}) {
        // Starts from the intact element in each round, so only one time is wrong: first missing,
        // then present but unreadable. Either fails the whole load; the session is not skipped.
        QJsonObject element = bare;
        element.remove(broken);
        client.replyWith("auth.sessions.list", QJsonObject{{"sessions", QJsonArray{element}}});
        EXPECT_TRUE(runTask(list.execute()).errorMessage().startsWith("Failed to load sessions: ")) << broken;
        element.insert(broken, "yesterday");
        client.replyWith("auth.sessions.list", QJsonObject{{"sessions", QJsonArray{element}}});
        EXPECT_TRUE(runTask(list.execute()).errorMessage().startsWith("Failed to load sessions: ")) << broken;
    }
}

TEST_F(UseCaseTest, RevokingSessions) {
    RevokeSessionUseCase revoke(sessions);
    RevokeAllSessionsUseCase revokeAll(sessions);
    EXPECT_EQ(runTask(revoke.execute("")).errorMessage(), "Session ID is required");
    EXPECT_EQ(client.count("auth.sessions.revoke"), 0);

    client.replyWith("auth.sessions.revoke", QJsonObject{{"success", true}});
    EXPECT_TRUE(runTask(revoke.execute("b")).value());
    // The refused call with the empty ID recorded nothing, so index 0 is the request for "b".
    EXPECT_EQ(client.requestsOf("auth.sessions.revoke")[0].payload, (QJsonObject{{"session_id", "b"}}));
    // Without `success` in the reply the call still completes, but its value is false; only an
    // error reply or an exception makes it a failed result.
    client.replyWith("auth.sessions.revoke", QJsonObject{});
    EXPECT_FALSE(runTask(revoke.execute("b")).value());
    client.replyError("auth.sessions.revoke", "Session belongs to another user");
    EXPECT_EQ(runTask(revoke.execute("b")).errorMessage(), "Session belongs to another user");

    client.replyWith("auth.sessions.revoke_all_except_current", QJsonObject{{"revoked_count", 3}});
    EXPECT_EQ(runTask(revokeAll.execute()).value(), 3);
    EXPECT_FALSE(client.requestsOf("auth.sessions.revoke_all_except_current")[0].payload.has_value());
    // The exception thrown while the request is handled comes back as a failed result that keeps
    // its kind, so the caller has nothing to catch.
    client.setHandler("auth.sessions.revoke_all_except_current", [](const auto &) -> QJsonObject {
        throw TimeoutException::request("auth.sessions.revoke_all_except_current", 45s);
    });
    EXPECT_EQ(runTask(revokeAll.execute()).error().kindName(), "TimeoutException");
}
