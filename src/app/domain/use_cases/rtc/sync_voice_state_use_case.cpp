/*
 * Three bus handlers feed one path: the space handler stores the current space id, while the
 * reconnect and gap handlers start syncCurrentSpace, which copies that id and calls syncOneSpace.
 * That one publishes the snapshot on the bus, logs a failure or, when rate-limited, starts
 * retryRateLimited as a separate task. The coroutines may still be waiting when the object is
 * destroyed, so they hold a QPointer to it and check it after a wait before touching members.
 * m_retrying keeps two retries of one space from overlapping.
 */
#include "domain/use_cases/rtc/sync_voice_state_use_case.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/random_source.h"
#include "core/utils/task.h"
#include "domain/events/connection_events.h"
#include "domain/events/space_events.h"
#include "domain/events/voice_channel_events.h"
#include "domain/repositories/rtc_repository.h"

#include <QPointer>

namespace vintorra {

SyncVoiceStateUseCase::SyncVoiceStateUseCase(RtcRepository &repository, EventBus &bus, ApiLogger &logger, Clock &clock,
                                             Random &random, QObject *parent)
    : QObject(parent), m_repository(repository), m_bus(bus), m_logger(logger), m_clock(clock), m_random(random) {
    m_subscriptions.push_back(bus.on<CurrentSpaceChangedEvent>(this, [this](const CurrentSpaceChangedEvent &event) {
        // The id may be empty; later triggers then end in syncCurrentSpace without a request.
        m_currentSpaceId = event.spaceId;
        diag(QStringLiteral("[VOICE_SYNC] current space → %1").arg(event.spaceId.value_or(QStringLiteral("null"))));
    }));
    m_subscriptions.push_back(bus.on<WebSocketConnectedEvent>(this, [this](const WebSocketConnectedEvent &event) {
        if (!event.isReconnected) {
            diag(QStringLiteral("[VOICE_SYNC] ws-connected isReconnected=false skip"));
            return;
        }
        // The comparison is strict: 2999 ms is skipped, 3000 ms syncs. An outage without a
        // measured duration fails the first test and goes on to sync, logged below as -1.
        if (event.disconnectDuration && *event.disconnectDuration < kReconnectThreshold) {
            diag(QStringLiteral("[VOICE_SYNC] skip: duration=%1ms < threshold=%2ms")
                     .arg(event.disconnectDuration->count())
                     .arg(kReconnectThreshold.count()));
            return;
        }
        diag(QStringLiteral("[VOICE_SYNC] trigger=reconnect duration=%1ms space=%2")
                 .arg(event.disconnectDuration ? event.disconnectDuration->count() : -1)
                 .arg(m_currentSpaceId.value_or(QStringLiteral("null"))));
        spawn(syncCurrentSpace(true), "voice sync after reconnect");
    }));
    m_subscriptions.push_back(bus.on<SeqGapDetectedEvent>(this, [this](const SeqGapDetectedEvent &) {
        diag(QStringLiteral("[VOICE_SYNC] trigger=seq_gap skipJitter=true space=%1").arg(m_currentSpaceId.value_or(QStringLiteral("null"))));
        // No pause here, unlike after a reconnection: false makes syncCurrentSpace send the
        // request at once.
        spawn(syncCurrentSpace(false), "voice sync after sequence gap");
    }));
}

// Writes the line twice, to the injected logger and to the raw log. The retry path uses the logger
// alone.
void SyncVoiceStateUseCase::diag(const QString &line) const {
    m_logger.info(line);
    ApiLogger::writeRaw(line);
}

QCoro::Task<> SyncVoiceStateUseCase::syncCurrentSpace(bool withJitter) {
    if (!m_currentSpaceId) {
        diag(QStringLiteral("[VOICE_SYNC] skip: no current space"));
        co_return;
    }
    // The space of the trigger is synced, even if the user moves on during the pause.
    const QString spaceId = *m_currentSpaceId;
    // QPointer turns null when the QObject is destroyed, which can happen during the pause;
    // without the check below, syncOneSpace would be called on a dead object.
    QPointer<SyncVoiceStateUseCase> self(this);
    if (withJitter) {
        co_await m_clock.delay(Millis(m_random.nextInt(kJitterBoundMs)));
        if (!self) co_return;
    }
    co_await syncOneSpace(spaceId);
}

// The id is taken by value because the coroutine's frame must own it across the waits; a reference
// could dangle once the caller is gone.
QCoro::Task<> SyncVoiceStateUseCase::syncOneSpace(QString spaceId) {
    QPointer<SyncVoiceStateUseCase> self(this);
    diag(QStringLiteral("[VOICE_SYNC] request send: space=%1").arg(spaceId));
    try {
        const VoiceSyncSnapshot snapshot = co_await m_repository.voiceSync(spaceId);
        if (!self) co_return;
        diag(QStringLiteral("[VOICE_SYNC] response ok: space=%1 active=%2 ids=%3 ts=%4")
                 .arg(spaceId)
                 .arg(snapshot.activeRooms.size())
                 .arg(snapshot.allActiveConversationIds.size())
                 .arg(snapshot.timestamp.toString(Qt::ISODateWithMs)));
        for (const VoiceSyncActiveRoom &room : snapshot.activeRooms)
            diag(QStringLiteral("[VOICE_SYNC]   room conv=%1 participants=%2 isSelf=%3")
                     .arg(room.conversationId)
                     .arg(room.runtime.participantsCount)
                     .arg(room.isCurrentUserParticipant ? QStringLiteral("true") : QStringLiteral("false")));
        // The event carries the id the request was made for, which may differ from
        // m_currentSpaceId by now. The call stands inside the try, so an exception that leaves it
        // ends in the handlers below.
        m_bus.emit(VoiceSyncedEvent(spaceId, snapshot));
    } catch (const RateLimitException &e) {
        if (!self) co_return;
        // The delay named by the service wins; the constant is used when the error brings none.
        const Millis delay = e.retryAfter().value_or(kRateLimitRetry);
        // A co_await is not allowed inside a catch block, so the retry is spawned as its own task
        // and this sync ends without waiting for it.
        spawn(retryRateLimited(spaceId, delay), "voice sync retry");
    } catch (const PermissionException &e) {
        // Handlers are tried from top to bottom, so this one and the rate-limit one must stay
        // above the general ApiException. A permission error is logged and not retried.
        if (self) diag(QStringLiteral("[VOICE_SYNC] space=%1 code=%2 retry=false").arg(spaceId, e.code().value_or(QStringLiteral("PERMISSION"))));
    } catch (const ApiException &e) {
        if (self)
            diag(QStringLiteral("[VOICE_SYNC] space=%1 code=%2 error=%3 retry=false")
                     .arg(spaceId, e.code().value_or(QStringLiteral("UNKNOWN")), e.message()));
    } catch (const std::exception &e) {
        if (self) diag(QStringLiteral("[VOICE_SYNC] space=%1 unexpected error: %2").arg(spaceId, QString::fromUtf8(e.what())));
    }
}

QCoro::Task<> SyncVoiceStateUseCase::retryRateLimited(QString spaceId, Millis delay) {
    // A retry for this space is already waiting or running, so this rate-limited sync is dropped.
    // For example, a gap during the pause starts a second sync; if that is rate-limited too, it
    // stops here and the first retry carries on.
    if (m_retrying.contains(spaceId)) {
        m_logger.info(QStringLiteral("[VOICE_SYNC] space=%1 code=RATE_LIMITED retry=exhausted").arg(spaceId));
        co_return;
    }
    QPointer<SyncVoiceStateUseCase> self(this);
    // Must come before the pause, or a second rate-limited sync arriving during it would not find
    // the entry.
    m_retrying.insert(spaceId);
    m_logger.info(QStringLiteral("[VOICE_SYNC] space=%1 code=RATE_LIMITED retry=true delay=%2s").arg(spaceId).arg(wholeSeconds(delay)));
    co_await m_clock.delay(delay);
    if (!self) co_return;
    try {
        // Calls the repository directly rather than syncOneSpace, so that another rate limit is
        // logged as a failed retry and does not start a further one.
        const VoiceSyncSnapshot snapshot = co_await m_repository.voiceSync(spaceId);
        if (!self) co_return;
        m_logger.info(QStringLiteral("[VOICE_SYNC] space=%1 retry=success active=%2").arg(spaceId).arg(snapshot.activeRooms.size()));
        m_bus.emit(VoiceSyncedEvent(spaceId, snapshot));
    } catch (const ApiException &e) {
        if (self)
            m_logger.error(QStringLiteral("[VOICE_SYNC] space=%1 retry=failed code=%2 error=%3")
                               .arg(spaceId, e.code().value_or(QStringLiteral("UNKNOWN")), e.message()));
    } catch (const std::exception &e) {
        if (self) m_logger.error(QStringLiteral("[VOICE_SYNC] space=%1 retry=failed unexpected: %2").arg(spaceId, QString::fromUtf8(e.what())));
    }
    // Reached after success and after the failures logged above, so that a later rate limit on the
    // same space gets a retry of its own.
    if (self) m_retrying.remove(spaceId);
}

} // namespace vintorra
