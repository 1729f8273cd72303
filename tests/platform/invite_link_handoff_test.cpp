/*
 * Covers passing an invite link from a newly started program to the instance already running. A
 * link is picked out of the arguments, encoded as bytes and sent by a client over a local socket
 * to a server, which emits it and acknowledges. The first tests check the recognition and the
 * encoding alone, and the rest run client and server in one process. The client's deadline runs on
 * a manual clock, so time passes for it only when a test advances it.
 */
#include "platform/invite_link_handoff.h"
#include "support/async_helpers.h"
#include "support/manual_clock.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::ManualClock;
using vintorra::testing::spinUntil;

namespace {

// The name becomes part of the test's name, so it must be unique and made of plain letters and
// digits.
struct ArgumentCase {
    const char *name;
    QString argument;
    bool isLink;
};

class InviteArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(InviteArgumentTest, RecognisesInviteLinkArguments) {
    EXPECT_EQ(invitehandoff::isInviteLinkArgument(GetParam().argument), GetParam().isLink);
}

// The prefix must stand at the very start, in any letter case, with at least one character after
// it.
INSTANTIATE_TEST_SUITE_P(
    Arguments, InviteArgumentTest,
    ::testing::Values(ArgumentCase{"plain", "quorvalin://invite/abc", true},
                      ArgumentCase{"capitals", "QuorVALIN://Invite/AbC", true},
                      ArgumentCase{"oneCharacterToken", "quorvalin://invite/x", true},
                      ArgumentCase{"prefixAlone", "quorvalin://invite/", false},
                      ArgumentCase{"characterBefore", " quorvalin://invite/abc", false},
                      ArgumentCase{"singleSlash", "quorvalin:/invite/abc", false},
                      ArgumentCase{"otherHost", "quorvalin://join/abc", false},
                      ArgumentCase{"flag", "--minimized", false}),
    [](const ::testing::TestParamInfo<ArgumentCase> &info) { return info.param.name; });

TEST(InviteHandoff, TakesTheFirstLinkAsTyped) {
    // Case matters only for the result: the match ignores it, but the link comes back exactly as
    // it was typed.
    EXPECT_EQ(invitehandoff::findInviteLinkArgument({"--x", "QUORVALIN://INVITE/One", "quorvalin://invite/two"}),
              QString("QUORVALIN://INVITE/One"));
    EXPECT_FALSE(invitehandoff::findInviteLinkArgument({"--x", "quorvalin://invite/"}).has_value());
}

TEST(InviteHandoff, PayloadIsUtf8WithOneNulAndRoundTrips) {
    const QString link = QStringLiteral("quorvalin://invite/Ab%D0%B0");
    const QByteArray payload = invitehandoff::encodePayload(link);
    // The payload is the UTF-8 text and one closing NUL. The percent escapes stay as they are and
    // are not decoded.
    EXPECT_EQ(payload, link.toUtf8() + QByteArray(1, '\0'));
    EXPECT_EQ(invitehandoff::decodePayload(payload), link);
    // Without the terminator the link arrives identically.
    EXPECT_EQ(invitehandoff::decodePayload(link.toUtf8()), link);
    // Only one trailing NUL is dropped.
    EXPECT_EQ(invitehandoff::decodePayload(QByteArray("ab\0\0", 4)), QString::fromUtf8("ab\0", 3));
}

// A lone surrogate has no valid UTF-8 form, so sending it would change the link. An empty payload
// is the sign of refusal, and an empty link gives the same.
TEST(InviteHandoff, UnpairedSurrogateCannotBeHandedOff) {
    QString link = QStringLiteral("quorvalin://invite/abc");
    link.append(QChar(0xD800));
    EXPECT_TRUE(invitehandoff::encodePayload(link).isEmpty());
    QString lowFirst = QStringLiteral("quorvalin://invite/");
    lowFirst.append(QChar(0xDC00));
    EXPECT_TRUE(invitehandoff::encodePayload(lowFirst).isEmpty());
    EXPECT_TRUE(invitehandoff::encodePayload(QString()).isEmpty());
    // A proper pair is fine.
    EXPECT_FALSE(invitehandoff::encodePayload(QStringLiteral("quorvalin://invite/") + QString::fromUcs4(U"\U0001F600", 1)).isEmpty());
}

class HandoffTransportTest : public ::testing::Test {
protected:
    // Connects before calling start, so that an outcome emitted during start itself is not missed.
    // False means either that the server reported failure or that no report came in time.
    static bool startAndWait(InviteLinkHandoffServer &server) {
        std::optional<bool> outcome;
        QObject::connect(&server, &InviteLinkHandoffServer::started, [&](bool ok) { outcome = ok; });
        server.start();
        if (!spinUntil([&] { return outcome.has_value(); })) return false;
        return *outcome;
    }
    // A full path inside the temporary directory keeps each test's socket apart from those of
    // other tests and of a running program.
    QString serverName() const { return dir.filePath("handoff.sock"); }
    QTemporaryDir dir;
    ManualClock clock;
};

TEST_F(HandoffTransportTest, RunningInstanceReceivesTheLinkAndAcknowledges) {
    InviteLinkHandoffServer server(serverName());
    QStringList links;
    QObject::connect(&server, &InviteLinkHandoffServer::linkReceived, [&](const QString &l) { links.append(l); });
    ASSERT_TRUE(startAndWait(server));
    ASSERT_TRUE(server.isListening());

    InviteLinkHandoffClient client(serverName(), clock, 3s);
    // The link keeps its mixed case all the way to the receiver.
    client.start("QUORVALIN://invite/Case-Kept");
    ASSERT_TRUE(spinUntil([&] { return client.isFinished(); }));
    EXPECT_TRUE(client.wasAccepted());
    EXPECT_EQ(links, QStringList{"QUORVALIN://invite/Case-Kept"});
}

TEST_F(HandoffTransportTest, NobodyListeningMeansNoHandoff) {
    InviteLinkHandoffClient client(serverName(), clock, 3s);
    client.start("quorvalin://invite/abcdef");
    // The clock is never advanced here, so the client finishes because the connection fails and
    // not because its 3 s run out.
    ASSERT_TRUE(spinUntil([&] { return client.isFinished(); }));
    EXPECT_FALSE(client.wasAccepted());
}

TEST_F(HandoffTransportTest, GivesUpWhenTheInstanceDoesNotAnswer) {
    // A server that accepts but never answers: the deadline ends the wait.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(serverName()));
    InviteLinkHandoffClient client(serverName(), clock, 3s);
    client.start("quorvalin://invite/abcdef");
    // The connection must be in place first, otherwise the test would cover a failed connect and
    // not a missing answer.
    ASSERT_TRUE(spinUntil([&] { return silent.hasPendingConnections(); }));
    ::vintorra::testing::pumpEvents();
    EXPECT_FALSE(client.isFinished());
    // At 2999 ms the client is still waiting, and one more millisecond completes the 3 s. The
    // result is checked straight after the advance, with no event loop turn between.
    clock.advance(2999ms);
    EXPECT_FALSE(client.isFinished());
    clock.advance(1ms);
    EXPECT_TRUE(client.isFinished());
    EXPECT_FALSE(client.wasAccepted());
}

TEST_F(HandoffTransportTest, OversizedPayloadIsDropped) {
    InviteLinkHandoffServer server(serverName());
    QStringList links;
    QObject::connect(&server, &InviteLinkHandoffServer::linkReceived, [&](const QString &l) { links.append(l); });
    ASSERT_TRUE(startAndWait(server));
    QLocalSocket socket;
    socket.connectToServer(serverName());
    ASSERT_TRUE(spinUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }));
    socket.write(QByteArray(invitehandoff::kMaxPayloadBytes + 10, 'a'));
    // The client never closes the socket itself, so reaching this state means the server ended the
    // connection.
    ASSERT_TRUE(spinUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    ::vintorra::testing::pumpEvents();
    EXPECT_TRUE(links.isEmpty());
}

TEST_F(HandoffTransportTest, SecondServerLeavesTheLiveOneAlone_StaleSocketIsReplaced) {
    InviteLinkHandoffServer first(serverName());
    QStringList links;
    QObject::connect(&first, &InviteLinkHandoffServer::linkReceived, [&](const QString &l) { links.append(l); });
    ASSERT_TRUE(startAndWait(first));

    InviteLinkHandoffServer second(serverName());
    // The second server has to fail on the same name while the first is alive. Taking the socket
    // over would cut the first instance off from later links.
    EXPECT_FALSE(startAndWait(second));
    EXPECT_FALSE(second.isListening());
    // The first instance still receives hand-offs.
    InviteLinkHandoffClient client(serverName(), clock, 3s);
    client.start("quorvalin://invite/stillfirst");
    ASSERT_TRUE(spinUntil([&] { return client.isFinished(); }));
    EXPECT_TRUE(client.wasAccepted());
    EXPECT_EQ(links, QStringList{"quorvalin://invite/stillfirst"});

    // A socket file without a live server behind it (a crashed instance) is taken over.
    QFile stale(dir.filePath("stale.sock"));
    // An ordinary empty file plays the leftover socket: the name is occupied, but nobody answers
    // behind it.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    InviteLinkHandoffServer third(dir.filePath("stale.sock"));
    EXPECT_TRUE(startAndWait(third));
}

} // namespace
