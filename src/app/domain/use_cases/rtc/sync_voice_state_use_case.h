#pragma once

#include "core/events/event_bus.h"
#include "core/utils/clock.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ApiLogger;
class Random;
class RtcRepository;

// Asks the service for the voice rooms of the current space ("voice.sync") when live voice frames
// may have been missed: after a reconnection whose outage lasted 3 s or more (or was not measured),
// after a random pause below 5 s so that clients do not all ask at once, and at once after a gap in
// the event sequence. A change of space only notes the space. A rate-limited sync is retried once
// per space after 12 s. Each snapshot goes out as VoiceSyncedEvent.
class SyncVoiceStateUseCase : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kReconnectThreshold = 3000ms;
    static constexpr qint64 kJitterBoundMs = 5000;
    static constexpr Millis kRateLimitRetry = 12s;

    SyncVoiceStateUseCase(RtcRepository &repository, EventBus &bus, ApiLogger &logger, Clock &clock, Random &random,
                          QObject *parent = nullptr);

    const std::optional<QString> &currentSpaceId() const { return m_currentSpaceId; }

private:
    void diag(const QString &line) const;
    QCoro::Task<> syncCurrentSpace(bool withJitter);
    QCoro::Task<> syncOneSpace(QString spaceId);
    QCoro::Task<> retryRateLimited(QString spaceId, Millis delay);

    RtcRepository &m_repository;
    EventBus &m_bus;
    ApiLogger &m_logger;
    Clock &m_clock;
    Random &m_random;
    std::optional<QString> m_currentSpaceId;
    QSet<QString> m_retrying;
    std::vector<Subscription> m_subscriptions;
};

} // namespace vintorra
