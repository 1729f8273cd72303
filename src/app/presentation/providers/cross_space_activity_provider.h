#pragma once

#include "core/events/event_bus.h"
#include "core/session/session_scoped.h"
#include "core/utils/clock.h"
#include "domain/entities/space_activity_summary.h"

#include <QHash>
#include <QObject>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConnectionManager;
class LoadSpaceActivityUseCase;

// The latest activity counts of every space, reloaded shortly after activity happens. Bursts of
// refresh asks fold into one request; one load runs at a time with at most one queued behind it;
// a failed load is retried every 5 s while the connection stands.
class CrossSpaceActivityProvider : public QObject, public SessionScoped {
    Q_OBJECT
public:
    static constexpr Millis kDebounce = 300ms;
    static constexpr Millis kRetryDelay = 5s;

    CrossSpaceActivityProvider(EventBus &bus, LoadSpaceActivityUseCase &loadActivity,
                               ConnectionManager &connection, Clock &clock, QObject *parent = nullptr);
    ~CrossSpaceActivityProvider() override;

    // A reload within 300 ms; several asks within the window give one load.
    Q_INVOKABLE void scheduleRefresh();
    // Loads at once, or queues one load when a load runs.
    QCoro::Task<> loadActivity();
    // Forgets all summaries and cancels both timers; a load on its way is dropped.
    void reset();
    QCoro::Task<> resetForSignOut() override;

    std::optional<SpaceActivitySummary> getActivity(const QString &spaceId) const;
    // Sum of the mentions of every space other than `spaceId` (all spaces when none).
    qint64 otherSpacesMentionCount(const std::optional<QString> &spaceId) const;
    const QHash<QString, SpaceActivitySummary> &summaries() const { return m_summaries; }

    void dispose();

Q_SIGNALS:
    void changed();

private:
    void startLoad();

    EventBus &m_bus;
    LoadSpaceActivityUseCase &m_loadActivity;
    ConnectionManager &m_connection;

    QHash<QString, SpaceActivitySummary> m_summaries;
    quint64 m_resets = 0;
    bool m_loadRunning = false;
    bool m_loadQueued = false;
    bool m_disposed = false;
    std::unique_ptr<ClockTimer> m_refreshTimer;
    std::unique_ptr<ClockTimer> m_retryTimer;
    Subscription m_loadedSub;
    Subscription m_disconnectedSub;
};

} // namespace vintorra
