// The secure store adapter against a real Secret Service (scripts/test runs the suite inside a
// private D-Bus session with an unlocked GNOME keyring).
#include "data/datasources/storage/keychain_storage_adapter.h"
#include "support/async_helpers.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

TEST(KeychainStorageAdapter, WritesReadsOverwritesAndDeletesInTheSecretService) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no D-Bus session bus: run through scripts/test (scripts/with-session-bus)";

    // A service name of its own, so runs never see each other's entries.
    KeychainStorageAdapter store(QStringLiteral("QuorvalinTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    EXPECT_FALSE(runTask(store.read("refresh_token")).has_value());

    runTask(store.write("refresh_token", "r1-Ω"));
    EXPECT_EQ(runTask(store.read("refresh_token")), QString("r1-Ω"));

    runTask(store.write("refresh_token", "r2"));
    EXPECT_EQ(runTask(store.read("refresh_token")), QString("r2"));

    runTask(store.remove("refresh_token"));
    EXPECT_FALSE(runTask(store.read("refresh_token")).has_value());
    // Deleting a key that is not there succeeds.
    EXPECT_NO_THROW(runTask(store.remove("refresh_token")));
    EXPECT_NO_THROW(runTask(store.remove("never_written")));
}
