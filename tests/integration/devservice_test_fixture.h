#pragma once

// The real WebSocket client against the devservice running in-process on loopback. Time is the
// ManualClock's; only loopback I/O is spun.
#include "dev_service.h"
#include "families/space_store.h"

#include "core/events/event_bus.h"
#include "data/datasources/websocket/seq_tracker.h"
#include "data/datasources/websocket/websocket_client_impl.h"
#include "data/repositories/storage_repository_impl.h"
#include "support/async_helpers.h"
#include "support/in_memory_storage_adapter.h"
#include "support/manual_clock.h"
#include "support/memory_storage_repository.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vintorra::testing {

// A verified account of the service, signed in nowhere yet ("<name>@example.org", "password1").
inline devservice::DevUser &newVerifiedUser(devservice::DevService &service, const char *name) {
    auto created = service.accounts().createUser(name, QString::fromLatin1(name) + "@example.org", "password1");
    devservice::DevUser &user = *std::get<devservice::DevUser *>(created);
    user.emailVerified = true;
    return user;
}

// A space that `ownerId` created and the others joined; who shares a space sees the others.
inline QString shareASpace(devservice::DevService &service, const QString &ownerId, const QStringList &others,
                           const QString &name = QStringLiteral("Team")) {
    auto &spaces = service.stores().get<devservice::SpaceStore>();
    const QString spaceId = spaces.create(ownerId, {{"name", name}}).payload.value("space_id").toString();
    for (const QString &id : others) spaces.join(spaceId, id);
    return spaceId;
}

// Another member on a plain connection of their own (their own bus and sequence store), for what
// someone else does while a composed client watches.
struct MemberConnection {
    MemberConnection(devservice::DevService &service, ManualClock &clock, const devservice::DevUser &user,
                     const ApiConfig &config)
        : ws(config, bus, seq, clock) {
        const devservice::IssuedTokens tokens = service.accounts().openSession(user, "test", "desktop", "test");
        runTask(ws.connect(config.wsUrl, tokens.accessToken));
    }
    ~MemberConnection() { ws.disconnect(); }

    // The reply's payload.
    QJsonObject request(const QString &type, const QJsonObject &payload) {
        return runTask(ws.send(type, payload, 45s)).value("payload").toObject();
    }

    EventBus bus;
    MemoryStorageRepository storage;
    SeqTracker seq{storage};
    WebSocketClientImpl ws;
};

struct DevServiceFixture : ::testing::Test {
    ManualClock clock;
    EventBus bus;
    std::shared_ptr<InMemoryStorageAdapter> adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl storage{adapter};
    SeqTracker seq{storage};
    QStringList console;
    devservice::DevService service{clock};
    ApiConfig config = [this] {
        service.setConsole([this](const QString &line) { console.append(line); });
        if (!service.listen()) throw std::runtime_error("devservice cannot listen");
        ApiConfig c;
        c.wsUrl = service.wsUrl().toString();
        return c;
    }();

    // A client as the application builds it: one WebSocket client with a session and an auth connection.
    std::unique_ptr<WebSocketClientImpl> newClient() {
        return std::make_unique<WebSocketClientImpl>(config, bus, seq, clock);
    }

    static QJsonObject payloadOf(const QJsonObject &reply) { return reply.value("payload").toObject(); }

    // The last PIN the service "mailed" to this address.
    QString lastPin(const QString &email) const {
        const QRegularExpression line(QStringLiteral("PIN for %1: (\\d{4})$").arg(QRegularExpression::escape(email)));
        for (auto it = console.crbegin(); it != console.crend(); ++it)
            if (const auto m = line.match(*it); m.hasMatch()) return m.captured(1);
        return {};
    }

    // A request over the short-lived auth connection, closed after the reply.
    QJsonObject authRequest(WebSocketClient &client, const QString &type, const QJsonObject &payload) {
        runTask(client.connectForAuth(config.wsUrl));
        const QJsonObject reply = runTask(client.send(type, payload, 45s));
        client.disconnectAuth();
        return reply;
    }

    QString shareASpace(const QString &ownerId, const QStringList &others, const QString &name = QStringLiteral("Team")) {
        return testing::shareASpace(service, ownerId, others, name);
    }

    QJsonObject request(WebSocketClient &client, const QString &type, std::optional<QJsonObject> payload = std::nullopt) {
        return runTask(client.send(type, std::move(payload), 45s));
    }
};

} // namespace vintorra::testing
