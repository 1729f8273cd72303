/*
 * Holds the newest activity summary of each space in a hash keyed by space id, filled by one
 * coroutine, loadActivity(). The spaces-loaded event, the debounce timer and the retry timer all
 * reach it through startLoad(). A successful load swaps the hash and tells the bus, then changed()
 * follows; a failed one leaves the old summaries in place and may arm the retry. reset() raises a
 * counter that makes a suspended load drop its answer.
 */
#include "presentation/providers/cross_space_activity_provider.h"

#include "core/utils/task.h"
#include "domain/events/connection_events.h"
#include "domain/events/space_events.h"
#include "domain/services/connection_manager.h"
#include "domain/use_cases/spaces/load_space_activity_use_case.h"

#include <QDebug>
#include <QPointer>

namespace vintorra {

CrossSpaceActivityProvider::CrossSpaceActivityProvider(EventBus &bus, LoadSpaceActivityUseCase &loadActivity,
                                                       ConnectionManager &connection, Clock &clock, QObject *parent)
    : QObject(parent),
      m_bus(bus),
      m_loadActivity(loadActivity),
      m_connection(connection),
      m_refreshTimer(clock.singleShotTimer(kDebounce)),
      m_retryTimer(clock.singleShotTimer(kRetryDelay)) {
    connect(m_refreshTimer.get(), &ClockTimer::timeout, this, &CrossSpaceActivityProvider::startLoad);
    connect(m_retryTimer.get(), &ClockTimer::timeout, this, &CrossSpaceActivityProvider::startLoad);
    m_loadedSub = bus.on<SpacesLoadedEvent>(this, [this](const SpacesLoadedEvent &) { startLoad(); });
    m_disconnectedSub = bus.on<WebSocketDisconnectedEvent>(this, [this](const WebSocketDisconnectedEvent &) { reset(); });
}

CrossSpaceActivityProvider::~CrossSpaceActivityProvider() = default;

void CrossSpaceActivityProvider::startLoad() { spawn(loadActivity(), "CrossSpaceActivityProvider.loadActivity"); }

void CrossSpaceActivityProvider::scheduleRefresh() {
    if (m_disposed) return;
    m_refreshTimer->start();
}

QCoro::Task<> CrossSpaceActivityProvider::loadActivity() {
    if (m_disposed) co_return;
    if (m_loadRunning) {
        m_loadQueued = true;
        co_return;
    }
    QPointer<CrossSpaceActivityProvider> self(this);
    m_loadRunning = true;
    m_loadQueued = false;
    // This load takes the place of a pending retry, which would otherwise start another one right
    // after it.
    m_retryTimer->stop();
    const quint64 resets = m_resets;

    const auto result = co_await m_loadActivity.execute();
    // The pointer is tested first, because m_resets can't be read once the object is gone. After a
    // reset the running flag is left alone: reset() has cleared it, and a newer load may have set
    // it again.
    if (!self || resets != m_resets) co_return;

    if (result.isSuccess()) {
        QHash<QString, SpaceActivitySummary> fresh;
        for (const SpaceActivitySummary &summary : result.value()) fresh.insert(summary.spaceId, summary);
        // Replacing the whole hash drops spaces that the answer no longer names.
        m_summaries = std::move(fresh);
        m_bus.emit(SpaceActivityUpdatedEvent(result.value()));
    } else {
        qWarning().noquote() << "⚠️ loadActivity failed: " + result.error().toString();
        m_retryTimer->stop();
        if (!m_disposed && m_connection.phase() == ConnectionPhase::connected) m_retryTimer->start();
    }
    m_loadRunning = false;
    if (m_disposed) co_return;
    Q_EMIT changed();
    if (m_loadQueued) {
        m_loadQueued = false;
        // The queued load goes through the debounce, not straight on. After a failure it comes 300
        // ms later and stops the 5 s retry armed above.
        scheduleRefresh();
    }
}

void CrossSpaceActivityProvider::reset() {
    // A load that started at count 0 finds 1 when it resumes, and leaves without storing anything.
    ++m_resets;
    m_loadRunning = false;
    m_loadQueued = false;
    m_summaries.clear();
    m_refreshTimer->stop();
    m_retryTimer->stop();
    if (!m_disposed) Q_EMIT changed();
}

QCoro::Task<> CrossSpaceActivityProvider::resetForSignOut() {
    reset();
    co_return;
}

std::optional<SpaceActivitySummary> CrossSpaceActivityProvider::getActivity(const QString &spaceId) const {
    const auto it = m_summaries.constFind(spaceId);
    if (it == m_summaries.cend()) return std::nullopt;
    return *it;
}

qint64 CrossSpaceActivityProvider::otherSpacesMentionCount(const std::optional<QString> &spaceId) const {
    qint64 sum = 0;
    // With 2, 3 and 5 mentions and the space of 3 given, the sum is 7; with no space given it is
    // 10.
    for (const SpaceActivitySummary &summary : m_summaries)
        if (!spaceId || summary.spaceId != *spaceId) sum += summary.mentionCount;
    return sum;
}

void CrossSpaceActivityProvider::dispose() {
    m_disposed = true;
    m_loadedSub.cancel();
    m_disconnectedSub.cancel();
    m_refreshTimer->stop();
    m_retryTimer->stop();
}

} // namespace vintorra
