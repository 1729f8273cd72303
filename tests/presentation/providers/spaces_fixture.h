/*
 * Builds a spaces provider on the real use cases and repository, with fakes only at the edges:
 * client, connection, clock and storage. A test scripts replies on the client, starts a provider
 * operation and pumps the event loop, then reads the provider, the stored id and the recorded bus
 * events. The fakes and the bus outlive any one provider, so a test can replace the provider and
 * keep the stored values and the event log.
 */
#pragma once

#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/repositories/space_repository_impl.h"
#include "domain/repositories/storage_repository.h"
#include "domain/use_cases/spaces/create_space_use_case.h"
#include "domain/use_cases/spaces/load_spaces_use_case.h"
#include "presentation/providers/spaces_provider.h"

#include "async_helpers.h"
#include "fake_connection_manager.h"
#include "fake_websocket_client.h"
#include "frame_decoders.h"
#include "json_helpers.h"
#include "manual_clock.h"

#include <QHash>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <stdexcept>

namespace vintorra::testing {

// Key-value storage in memory whose operations can be made to fail.
class ScriptedStorage final : public StorageRepository {
public:
    QHash<QString, QString> values;
    bool failReads = false, failWrites = false, failRemoves = false;
    int writes = 0;

    // These are coroutines, so a scripted failure reaches the caller when it awaits the task, not
    // at the call itself.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (failReads) throw std::runtime_error("store locked");
        co_return values.contains(key) ? std::optional(values.value(key)) : std::nullopt;
    }
    // The attempt is counted before it can fail, so writes also includes the writes that threw.
    QCoro::Task<> write(QString key, QString value) override {
        ++writes;
        if (failWrites) throw std::runtime_error("store full");
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        if (failRemoves) throw std::runtime_error("store gone");
        values.remove(key);
        co_return;
    }
};

// Spaces as the service lists them.
inline QJsonObject spaceJson(const QString &id, const QString &name = {}) {
    // Without a name one is derived from the id: "s1" becomes "Space s1".
    return {{"space_id", id}, {"name", name.isEmpty() ? QStringLiteral("Space ") + id : name}};
}

inline QJsonObject spaceList(const QStringList &ids) {
    QJsonArray spaces;
    for (const QString &id : ids) spaces.append(spaceJson(id));
    return {{"spaces", spaces}};
}

inline QStringList idsOf(const QList<Space> &spaces) {
    QStringList out;
    for (const Space &space : spaces) out.append(space.spaceId);
    return out;
}

// A SpacesProvider over the real repository and use cases, a scripted client, storage and
// connection, and a bus of its own whose events the test can read.
class SpacesProviderFixture : public ::testing::Test {
protected:
    FakeWebSocketClient client;
    FrameDecoders frames{client};
    ApiLogger logger;
    SpaceRepositoryImpl repo{client, ApiConfig{}, logger};
    LoadSpacesUseCase loadSpaces{repo};
    CreateSpaceUseCase createSpace{repo};
    EventBus bus;
    FakeConnectionManager connection;
    ScriptedStorage storage;
    ManualClock clock;
    // Read only when a provider is built, so a test that points it elsewhere must call
    // makeProvider() again.
    StorageRepository *storageInUse = &storage;
    // Declared after the bus, storage and use cases it refers to, so it is destroyed before them.
    std::unique_ptr<SpacesProvider> provider;
    QStringList events;
    Subscription eventLog;
    // How often each of the holder's groups was told of a change.
    int listChanges = 0;
    int selectionChanges = 0;
    int statusChanges = 0;

    void SetUp() override {
        eventLog = bus.events(nullptr, [this](const AppEvent &event) { events.append(event.toString()); });
        makeProvider();
    }

    // The new provider is complete before the assignment destroys the old one. The change counters
    // are not reset and add up over successive providers, so tests compare them with an earlier
    // value.
    void makeProvider() {
        provider = std::make_unique<SpacesProvider>(connection, createSpace, bus, loadSpaces, *storageInUse, frames.spaces,
                                                    frames.invitations, clock);
        QObject::connect(provider.get(), &SpacesProvider::spacesChanged, [this] { ++listChanges; });
        QObject::connect(provider.get(), &SpacesProvider::selectedSpaceChanged, [this] { ++selectionChanges; });
        QObject::connect(provider.get(), &SpacesProvider::statusChanged, [this] { ++statusChanges; });
    }

    // The pump after the task delivers bus events that the load left queued, including those the
    // provider itself reacts to.
    void load() {
        runTask(provider->loadSpaces());
        pumpEvents();
    }

    // The parenthesis is part of the match, so a class whose name merely begins with className is
    // not counted.
    QStringList eventsNamed(const QString &className) const {
        QStringList out;
        for (const QString &e : events)
            if (e.startsWith(className + QLatin1Char('('))) out.append(e);
        return out;
    }

    // Looks at the fixture's own storage even when storageInUse points to another one.
    QString storedId() const { return storage.values.value(QStringLiteral("selected_space_id")); }
};

} // namespace vintorra::testing
