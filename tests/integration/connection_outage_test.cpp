// The real client and connection manager against FakeService on loopback, through an outage during
// which a token refresh has to use the short-lived auth connection.
#include "domain/events/connection_events.h"
#include "core/events/event_bus.h"
#include "core/utils/random_source.h"
#include "data/datasources/websocket/seq_tracker.h"
#include "data/datasources/websocket/websocket_client_impl.h"
#include "data/repositories/storage_repository_impl.h"
#include "data/services/connection_manager_impl.h"
#include "domain/services/access_token_source.h"
#include "support/async_helpers.h"
#include "support/event_recorder.h"
#include "support/fake_connectivity_checker.h"
#include "support/fake_connectivity_monitor.h"
#include "support/fake_service.h"
#include "support/in_memory_storage_adapter.h"
#include "support/manual_clock.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Refreshes the way the accounts side does: over the session connection when it is up, else over a
// short-lived auth connection that is closed after the reply.
class ServiceTokenSource final : public AccessTokenSource {
public:
    ServiceTokenSource(WebSocketClient &client, QString url) : m_client(client), m_url(std::move(url)) {}

    bool expired = false;
    QString current = QStringLiteral("t1");

    QCoro::Task<Result<RefreshedAccessToken>> refreshAccessToken() override {
        const bool sessionUp = m_client.isConnected();
        ApiError failure;
        QJsonObject payload;
        try {
            if (!sessionUp) co_await m_client.connectForAuth(m_url);
            const QJsonObject request{{QStringLiteral("refresh_token"), QStringLiteral("r")}};
            const QJsonObject reply = co_await m_client.send(QStringLiteral("auth.refresh_token"), request, 45s);
            payload = reply.value("payload").toObject();
        } catch (const ApiException &e) {
            failure = e.clone();
        }
        if (!sessionUp) m_client.disconnectAuth();
        if (failure) co_return Result<RefreshedAccessToken>::failure(failure);
        current = payload.value("access_token").toString();
        expired = false;
        co_return Result<RefreshedAccessToken>::success(RefreshedAccessToken{current, payload.value("expires_in").toInteger(900)});
    }
    QCoro::Task<bool> isAccessTokenExpired() override { co_return expired; }
    QCoro::Task<std::optional<QString>> getAccessToken() override { co_return current; }

private:
    WebSocketClient &m_client;
    QString m_url;
};

struct OutageTest : ::testing::Test {
    ManualClock clock;
    EventBus bus;
    EventRecorder events{bus};
    SeededRandom random{11};
    std::shared_ptr<InMemoryStorageAdapter> adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl storage{adapter};
    SeqTracker seq{storage};
    FakeService service;
    FakeConnectivityChecker checker;
    FakeConnectivityMonitor monitor;
    ApiConfig config = [this] {
        ApiConfig c;
        c.wsUrl = service.url().toString();
        return c;
    }();
    WebSocketClientImpl client{config, bus, seq, clock};
    ServiceTokenSource tokens{client, config.wsUrl};
    ConnectionManagerImpl manager{config, client, bus, clock, random, checker, monitor, tokens};
    std::vector<std::pair<bool, std::optional<Millis>>> connectedEvents;
    Subscription connectedSub = bus.on<WebSocketConnectedEvent>([this](const WebSocketConnectedEvent &e) {
        connectedEvents.emplace_back(e.isReconnected, e.disconnectDuration);
    });

    // Fires the next due timer, then lets loopback I/O run until the manager is no longer connecting.
    void nextTimer() {
        const auto due = clock.nextDue();
        ASSERT_TRUE(due.has_value());
        clock.advance(*due);
        ASSERT_TRUE(spinUntil([&] { return manager.phase() != ConnectionPhase::connecting || service.heldCount("auth.refresh_token") > 0; }));
        pumpEvents();
    }
};

TEST_F(OutageTest, ARefreshOverTheAuthConnectionDuringAnOutageIsNoReconnection) {
    runTask(manager.connect(config.wsUrl, "t1"));
    ASSERT_EQ(manager.phase(), ConnectionPhase::connected);
    manager.scheduleTokenRefresh(100);  // the proactive refresh is due in 30 s

    // The service goes away for sessions; the auth endpoint still answers.
    service.setSessionHandshake(FakeService::Handshake::Refuse);
    service.holdReplies("auth.refresh_token", {{"access_token", "t2"}, {"expires_in", 900}});
    const QDateTime lostAt = clock.now();
    service.closeSession();
    ASSERT_TRUE(spinUntil([&] { return manager.phase() == ConnectionPhase::reconnecting; }));

    // Failed reconnect attempts until the proactive refresh opens the auth connection.
    while (service.heldCount("auth.refresh_token") == 0) {
        nextTimer();
        ASSERT_LT(lostAt.secsTo(clock.now()), 60);
    }
    ASSERT_TRUE(client.isAuthConnected());
    EXPECT_FALSE(client.isConnected());
    EXPECT_NE(manager.phase(), ConnectionPhase::connected);

    // A reconnect attempt while the auth connection is open waits for the same refresh; it does not
    // take the auth connection for the session.
    nextTimer();
    EXPECT_EQ(manager.phase(), ConnectionPhase::connecting);
    EXPECT_EQ(service.count("auth.refresh_token"), 1);
    pumpEvents();
    ASSERT_EQ(connectedEvents.size(), 1u);  // only the first connection so far
    EXPECT_EQ(events.count("WebSocketDisconnectedEvent"), 1);

    // The service comes back; the refresh answers, the auth connection closes, the session opens
    // with the new token.
    service.setSessionHandshake(FakeService::Handshake::Accept);
    service.releaseHeld("auth.refresh_token");
    ASSERT_TRUE(spinUntil([&] { return manager.phase() == ConnectionPhase::connected; }));
    pumpEvents();
    EXPECT_FALSE(client.isAuthConnected());
    ASSERT_NE(service.sessionConnection(), nullptr);
    EXPECT_EQ(service.sessionConnection()->token(), QString("t2"));

    // The outage is caught up: one reconnection event, with the whole time offline.
    ASSERT_EQ(connectedEvents.size(), 2u);
    EXPECT_FALSE(connectedEvents[0].first);
    EXPECT_TRUE(connectedEvents[1].first);
    ASSERT_TRUE(connectedEvents[1].second.has_value());
    EXPECT_EQ(*connectedEvents[1].second, Millis(lostAt.msecsTo(clock.now())));
    EXPECT_GE(*connectedEvents[1].second, 30s);
    EXPECT_EQ(events.count("WebSocketDisconnectedEvent"), 1);
}

TEST_F(OutageTest, TheSessionCarriesRequestsAgainAfterAReconnect) {
    runTask(manager.connect(config.wsUrl, "t1"));
    service.replyWith("space.list", {{"spaces", QJsonArray{}}});
    service.abortSession();
    ASSERT_TRUE(spinUntil([&] { return manager.phase() == ConnectionPhase::reconnecting; }));
    nextTimer();
    ASSERT_TRUE(spinUntil([&] { return manager.phase() == ConnectionPhase::connected; }));
    EXPECT_TRUE(runTask(manager.waitUntilConnected()));
    const QJsonObject reply = runTask(client.send("space.list", QJsonObject{}, 45s));
    EXPECT_EQ(reply.value("type").toString(), "space.list.response");
    EXPECT_TRUE(service.requestsOf("space.list").first().onSession);
}

} // namespace
