#pragma once

#include "core/events/event_bus.h"
#include "core/exceptions/result.h"
#include "core/session/session_scoped.h"
#include "core/utils/clock.h"
#include "domain/use_cases/sync/catch_up_sources.h"

#include <QHash>
#include <QObject>
#include <QSet>

namespace vintorra {

class LoggerInterface;
class Random;
class SyncStateManager;
class WebSocketConnectedEvent;
struct ApiConfig;

// Fetches what the client missed while it was not listening. After a first connection it loads the
// space list only; after a reconnection that followed a real outage, and at once on a sequence gap,
// it catches every space up (changed conversations since the space's watermark, direct chats,
// pinned and unread threads) and then tells the open message lists to re-sync. It changes no list
// itself: it publishes the events the features apply.
//
// One catch-up runs at a time, with at most one follow-up queued. Watermarks move only on success,
// to the service's time of the page where it gives one, else to the local time minus a margin for
// the clock difference and the time the reads took, so nothing that happened meanwhile is skipped.
class SyncAppStateUseCase : public QObject, public SessionScoped {
    Q_OBJECT
public:
    // How far behind "now" a watermark is set when the service gave no time of its own.
    static constexpr Millis kWatermarkSafetyMargin = std::chrono::minutes(5);
    static constexpr int kRateLimitRetries = 3;

    SyncAppStateUseCase(CatchUpSources sources, SyncStateManager &syncState, EventBus &bus, const ApiConfig &config,
                        const LoggerInterface &logger, Clock &clock, Random &random, QObject *parent = nullptr);

    // The spaces-only load of a first connection.
    QCoro::Task<Result<void>> execute();

    // A sign-out: the run in flight and the space load of a first connection drop what they bring
    // (no watermark, no event), and the queued follow-up is forgotten.
    QCoro::Task<> resetForSignOut() override;

    bool isRunning() const { return m_running; }
    bool hasQueuedFollowUp() const { return m_followUpQueued; }
    quint64 generation() const { return m_generation; }

private:
    void handleConnection(const WebSocketConnectedEvent &event);
    void startCatchUp(bool skipJitter);
    QCoro::Task<> runCatchUp(bool skipJitter);
    QCoro::Task<> runBody(quint64 generation, bool skipJitter);
    // Whether both reads succeeded.
    QCoro::Task<bool> fullResync(quint64 generation, QString spaceId);
    QCoro::Task<> syncThreads(QString spaceId);
    QDateTime fallbackWatermark() const;
    QString tag(quint64 generation) const;

    CatchUpSources m_sources;
    SyncStateManager &m_syncState;
    EventBus &m_bus;
    const ApiConfig &m_config;
    const LoggerInterface &m_logger;
    Clock &m_clock;
    Random &m_random;

    quint64 m_generation = 0;
    quint64 m_signOuts = 0;
    bool m_running = false;
    bool m_followUpQueued = false;
    bool m_followUpSkipJitter = false;
    Subscription m_connectedSub;
    Subscription m_gapSub;
    Subscription m_notNeededSub;
    Subscription m_conversationsLoadedSub;
};

} // namespace vintorra
