/*
 * Checks how the token store divides a session between memory and storage: the access token is
 * held in memory, while the refresh token, session id, expiry and user fields go to the key store.
 * The tests write through the store and read the adapter's values, or fill the adapter directly
 * and read through the store. The adapter also records its operations in order and can be told to
 * fail on chosen keys, and the clock moves only when a test advances it, which makes expiry exact
 * to the millisecond.
 */
#include "core/exceptions/api_exception.h"
#include "data/repositories/auth_token_store.h"
#include "data/repositories/storage_repository_impl.h"
#include "support/async_helpers.h"
#include "support/in_memory_storage_adapter.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>


using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct AuthTokenStoreTest : ::testing::Test {
    std::shared_ptr<InMemoryStorageAdapter> adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl storage{adapter};
    ManualClock clock;
    AuthTokenStore store{storage, clock};

    // Fills the adapter directly, past the store, which gives the state after a program start: a
    // complete stored session, but no access token in memory.
    void storeSession() {
        adapter->values = {{"refresh_token", "r1"}, {"session_id", "s1"},     {"user_id", "u1"},
                           {"username", "ann"},     {"email", "a@x.io"},      {"email_verified", "true"},
                           {"token_expiry", AuthTokenStore::formatExpiry(clock.now().addSecs(600))}};
    }
    static AuthResult signIn(std::optional<qint64> expiresIn = std::nullopt) {
        AuthResult r = AuthResult::refreshSuccess("acc", expiresIn.value_or(0), "ref", QString("sess"));
        // The factory is given a plain number, so the optional is put back afterwards; otherwise
        // "no lifetime given" would arrive as a lifetime of 0 seconds.
        r.expiresIn = expiresIn;
        return r;
    }
    // Leaves emailVerified alone, which is why a full save is expected to store "false".
    User ann() const {
        User u;
        u.userId = "u1";
        u.username = "ann";
        u.email = "a@x.io";
        return u;
    }
};

TEST_F(AuthTokenStoreTest, AfterAStartTheStoredSessionIsReadableButNoAccessTokenIsValid) {
    storeSession();
    EXPECT_FALSE(store.getAccessToken().has_value());
    EXPECT_FALSE(runTask(store.hasValidToken()));
    EXPECT_TRUE(adapter->started.isEmpty()) << "hasValidToken must not touch storage without a memory token";
    EXPECT_EQ(runTask(store.getRefreshToken()), QString("r1"));
    EXPECT_EQ(runTask(store.getSessionId()), QString("s1"));
    const auto user = runTask(store.getCurrentUser());
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->userId, "u1");
    EXPECT_EQ(user->username, "ann");
    EXPECT_TRUE(user->emailVerified);
}

TEST_F(AuthTokenStoreTest, FullSaveWritesTheKeysInOrderAndDefaultsTheLifetime) {
    runTask(store.saveFullAuth(signIn(), ann()));
    QStringList writes;
    // Recorded writes look like "write key=value". Cutting at the first "=" and dropping the six
    // characters of "write " leaves the key.
    for (const QString &op : adapter->started)
        if (op.startsWith("write ")) writes << op.section('=', 0, 0).mid(6);
    EXPECT_EQ(writes, (QStringList{"refresh_token", "session_id", "token_expiry", "user_id", "username", "email",
                                   "email_verified"}));
    EXPECT_EQ(store.getAccessToken(), QString("acc"));
    EXPECT_EQ(adapter->values.value("email_verified"), "false");
    // The sign-in gave no lifetime, so 900 seconds are assumed.
    EXPECT_EQ(runTask(store.getAccessTokenExpiry()), clock.now().addSecs(900));
    // Valid until the expiry has strictly passed.
    clock.advance(900s);
    EXPECT_TRUE(runTask(store.hasValidToken()));
    // At exactly 900 seconds the token is still valid; one millisecond later it is not.
    clock.advance(1ms);
    EXPECT_FALSE(runTask(store.hasValidToken()));
}

TEST_F(AuthTokenStoreTest, ExpiryIsWrittenAsAUtcInstantNotLocalWallTime) {
    runTask(store.saveFullAuth(signIn(3600), ann()));
    // The manual clock starts at noon UTC, so 3600 seconds later is 13:00, with "Z" marking the
    // zone.
    const QString text = adapter->values.value("token_expiry");
    // A wall-clock text without a zone would move with every change of the machine's zone or DST.
    EXPECT_EQ(text, "2026-01-15T13:00:00.000Z");
    const QDateTime written = QDateTime::fromString(text, Qt::ISODateWithMs);
    EXPECT_EQ(written.timeSpec(), Qt::UTC);
    EXPECT_EQ(runTask(store.getAccessTokenExpiry())->toMSecsSinceEpoch(), clock.now().addSecs(3600).toMSecsSinceEpoch());
}

TEST_F(AuthTokenStoreTest, ReadsTheOlderLocalTimeExpiryAndCountsGarbageAsExpired) {
    const QDateTime instant = clock.now().addSecs(120);
    // The same instant as local wall time without a zone. It must be read back as local time, or
    // the expiry would be off by the machine's UTC offset.
    const QString local = instant.toLocalTime().toString("yyyy-MM-ddTHH:mm:ss.zzz");
    adapter->values.insert("token_expiry", local);
    EXPECT_EQ(runTask(store.getAccessTokenExpiry())->toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
    EXPECT_FALSE(runTask(store.isAccessTokenExpired()));

    adapter->values.insert("token_expiry", "soon");
    // A text that isn't a time gives no expiry, and without an expiry the token counts as expired,
    // just as when the key is missing.
    EXPECT_FALSE(runTask(store.getAccessTokenExpiry()).has_value());
    EXPECT_TRUE(runTask(store.isAccessTokenExpired()));
    adapter->values.remove("token_expiry");
    EXPECT_TRUE(runTask(store.isAccessTokenExpired()));
}

TEST_F(AuthTokenStoreTest, RefreshedPairKeepsOrReplacesTheSessionId) {
    storeSession();
    AuthResult noSession = AuthResult::refreshSuccess("a2", 60, "r2", std::nullopt);
    // The refreshed pair came without a session id, so the stored "s1" stays while the refresh
    // token is replaced.
    runTask(store.saveRefreshedTokens(noSession));
    EXPECT_EQ(adapter->values.value("session_id"), "s1");
    EXPECT_EQ(adapter->values.value("refresh_token"), "r2");
    EXPECT_EQ(store.getAccessToken(), QString("a2"));

    runTask(store.saveRefreshedTokens(AuthResult::refreshSuccess("a3", 60, "r3", QString(""))));
    EXPECT_EQ(adapter->values.value("session_id"), "");
    EXPECT_EQ(runTask(store.getAccessTokenExpiry()), clock.now().addSecs(60));
}

TEST_F(AuthTokenStoreTest, StoredUserNeedsIdNameAndEmailAndOnlyTrueIsVerified) {
    struct Case {
        QHash<QString, QString> values;
        bool hasUser;
        bool verified;
    };
    // Id, name and email must all be there or no user is returned. The flag is less strict:
    // anything but the exact text "true", including "TRUE" or a missing key, still gives a user,
    // only an unverified one.
    const QList<Case> cases{
        {{{"user_id", "u"}, {"username", "n"}, {"email", "e"}, {"email_verified", "true"}}, true, true},
        {{{"user_id", "u"}, {"username", "n"}, {"email", "e"}, {"email_verified", "TRUE"}}, true, false},
        {{{"user_id", "u"}, {"username", "n"}, {"email", "e"}}, true, false},
        {{{"user_id", "u"}, {"username", "n"}, {"email_verified", "true"}}, false, false},
        {{{"username", "n"}, {"email", "e"}}, false, false},
    };
    for (const Case &c : cases) {
        // Replaces the whole map, so no key from the case before can complete this one.
        adapter->values = c.values;
        const auto user = runTask(store.getCurrentUser());
        EXPECT_EQ(user.has_value(), c.hasUser) << c.values.keys().join(',').toStdString();
        if (user) { EXPECT_EQ(user->emailVerified, c.verified); }
    }
}

TEST_F(AuthTokenStoreTest, UpdatingTheEmailAlwaysMarksItUnverified) {
    storeSession();
    // This is the address already stored, yet the flag still falls back to "false": the store
    // doesn't compare old and new.
    runTask(store.updateStoredEmail("a@x.io"));
    EXPECT_EQ(adapter->values.value("email_verified"), "false");
    runTask(store.markEmailVerified());
    EXPECT_EQ(adapter->values.value("email_verified"), "true");
}

TEST_F(AuthTokenStoreTest, ClearRemovesTheRefreshTokenFirstAndReportsAFailedKeyAfterTryingAll) {
    storeSession();
    runTask(store.saveFullAuth(signIn(), ann()));
    // Drops the operations of the save, so that the first entry checked below is from clearAll.
    adapter->started.clear();
    adapter->failingRemoves = {"session_id"};

    EXPECT_THROW(runTask(store.clearAll()), KeychainException);
    // The token in memory is gone even though the call threw.
    EXPECT_FALSE(store.getAccessToken().has_value());
    ASSERT_FALSE(adapter->started.isEmpty());
    // With the refresh token first in line, a failure on a later key can't leave behind the one
    // value that could resume the session.
    EXPECT_EQ(adapter->started.first(), "remove refresh_token");
    EXPECT_FALSE(adapter->values.contains("refresh_token"));
    // Everything but the failing key is gone; the failure stopped nothing.
    EXPECT_EQ(adapter->values.keys(), QStringList{"session_id"});

    adapter->failingRemoves.clear();
    EXPECT_NO_THROW(runTask(store.clearAll()));  // missing keys count as removed
    EXPECT_TRUE(adapter->values.isEmpty());
}

TEST_F(AuthTokenStoreTest, ExpiredMemoryTokenClearsTheSessionOnlyWithoutARefreshToken) {
    runTask(store.saveFullAuth(signIn(60), ann()));
    // One second past the lifetime of 60, so the token in memory has expired.
    clock.advance(61s);
    EXPECT_FALSE(runTask(store.hasValidToken()));
    EXPECT_TRUE(adapter->values.contains("user_id")) << "a refresh token can still resume the session";

    adapter->values.insert("refresh_token", "");
    EXPECT_FALSE(runTask(store.hasValidToken()));
    EXPECT_TRUE(adapter->values.isEmpty());
}

TEST_F(AuthTokenStoreTest, LegacyTokenEvenWhenEmptySignsTheUserOutOnce) {
    storeSession();
    // The store looks for the key of the old single token. As long as that key isn't there, the
    // present session must stay untouched, since this call may run on an up-to-date storage.
    runTask(store.migrateFromSingleToken());
    EXPECT_TRUE(adapter->values.contains("refresh_token")) << "no legacy key, nothing happens";

    adapter->values.insert("jwt_token", "");
    adapter->values.insert("token_timestamp", "123");
    runTask(store.migrateFromSingleToken());
    // The old keys go together with the current session, so a second run would find nothing to
    // migrate.
    EXPECT_TRUE(adapter->values.isEmpty());
}

} // namespace
