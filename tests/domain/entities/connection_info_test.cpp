/*
 * Checks that ConnectionInfo::copyWith returns a changed copy in which std::nullopt means "keep
 * the current value", so dropping the error takes a flag of its own.
 */
#include "domain/entities/connection_info.h"

#include <gtest/gtest.h>

using namespace vintorra;

TEST(ConnectionInfo, CopyWithKeepsWhatIsNotGivenAndCanDropTheError) {
    const QDateTime t1(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
    ConnectionInfo info;
    info.error = QStringLiteral("boom");
    const ConnectionInfo a = info.copyWith(ConnectionState::connected, t1, std::nullopt, 3);
    EXPECT_EQ(a.state, ConnectionState::connected);
    EXPECT_EQ(a.lastConnectedAt, t1);
    EXPECT_FALSE(a.lastDisconnectedAt.has_value());
    EXPECT_EQ(a.reconnectAttempts, 3);
    EXPECT_EQ(a.error, QString("boom"));
    // The final true drops the error. The first call left that argument out, and "boom" survived;
    // the time t1 and the 3 attempts are carried over by nullopt.
    const ConnectionInfo b = a.copyWith(ConnectionState::reconnecting, std::nullopt, std::nullopt, std::nullopt, true);
    EXPECT_EQ(b.lastConnectedAt, t1);
    EXPECT_EQ(b.reconnectAttempts, 3);
    EXPECT_FALSE(b.error.has_value());
    EXPECT_EQ(a.toString(), "ConnectionInfo(state: ConnectionState.connected, reconnectAttempts: 3, hasError: true)");
    EXPECT_EQ(b.toString(), "ConnectionInfo(state: ConnectionState.reconnecting, reconnectAttempts: 3, hasError: false)");
}
