#pragma once

#include "core/utils/clock.h"

#include <unordered_set>
#include <vector>

namespace vintorra::testing {

// A clock that only moves when a test says so. advance(d) fires every timer that falls due within
// d in due order (ties in arming order), moving now() to each due time as it fires, so coroutines
// resumed by a timer see the time they were due.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC));
    ~ManualClock() override;

    QDateTime now() const override;
    qint64 monotonicMs() const override { return m_elapsedMs; }
    std::unique_ptr<ClockTimer> createTimer() override;

    void advance(Millis d);
    // Fires timers that are already due (zero-length delays) without moving time.
    void runDue() { advance(Millis{0}); }
    void setNow(const QDateTime &wallClock);

    // Number of armed timers; handy to prove that a component cleaned up after itself.
    int activeTimerCount() const;
    // Time until the earliest armed timer, if any.
    std::optional<Millis> nextDue() const;

private:
    friend class ManualClockTimer;
    struct Entry {
        class ManualClockTimer *timer;
        qint64 dueMs;
        quint64 order;
    };
    void arm(ManualClockTimer *timer, Millis interval);
    void disarm(ManualClockTimer *timer);
    qint64 dueOf(const ManualClockTimer *timer) const;

    QDateTime m_startWall;
    qint64 m_elapsedMs = 0;
    quint64 m_nextOrder = 0;
    std::vector<Entry> m_entries;
    std::unordered_set<ManualClockTimer *> m_timers;
};

} // namespace vintorra::testing
