/*
 * Simulates time with a counter of elapsed milliseconds that advance() moves. Timers register with
 * the clock when created and add an entry with a due time when armed; advance() takes the entries
 * in order and fires them. Wall time is the start time plus the counter, so it can be changed
 * without disturbing the timers.
 */
#include "manual_clock.h"

#include <QTimeZone>

#include <algorithm>

namespace vintorra::testing {

// Keeps a pointer back to its clock, which the clock clears through detach() when it is destroyed
// first. After that, arming and disarming do nothing and the remaining time is zero.
class ManualClockTimer final : public ClockTimer {
public:
    explicit ManualClockTimer(ManualClock *clock) : m_clock(clock) { m_clock->m_timers.insert(this); }
    ~ManualClockTimer() override {
        if (!m_clock) return;
        m_clock->disarm(this);
        m_clock->m_timers.erase(this);
    }
    void fireNow() { fire(); }
    void detach() { m_clock = nullptr; }

protected:
    void arm() override {
        if (m_clock) m_clock->arm(this, interval());
    }
    void disarm() override {
        if (m_clock) m_clock->disarm(this);
    }
    Millis remainingImpl() const override {
        if (!m_clock) return Millis{0};
        return Millis{std::max<qint64>(0, m_clock->dueOf(this) - m_clock->m_elapsedMs)};
    }

private:
    ManualClock *m_clock;
};

ManualClock::ManualClock(QDateTime start) : m_startWall(std::move(start)) {}

// Stopped timers too: one released to deleteLater may be destroyed after its clock.
ManualClock::~ManualClock() {
    for (ManualClockTimer *timer : m_timers) timer->detach();
}

QDateTime ManualClock::now() const { return m_startWall.addMSecs(m_elapsedMs); }

// Stores the start that makes now() return the given time: with 5000 ms elapsed, setting 15:00:00
// stores 14:59:55. Due times count elapsed milliseconds and stay as they are.
void ManualClock::setNow(const QDateTime &wallClock) { m_startWall = wallClock.addMSecs(-m_elapsedMs); }

std::unique_ptr<ClockTimer> ManualClock::createTimer() { return std::make_unique<ManualClockTimer>(this); }

void ManualClock::arm(ManualClockTimer *timer, Millis interval) {
    // Arming again replaces the old entry, so a timer has one due time and joins the back of any
    // tie.
    disarm(timer);
    m_entries.push_back({timer, m_elapsedMs + std::max<qint64>(0, interval.count()), m_nextOrder++});
}

void ManualClock::disarm(ManualClockTimer *timer) {
    std::erase_if(m_entries, [timer](const Entry &e) { return e.timer == timer; });
}

qint64 ManualClock::dueOf(const ManualClockTimer *timer) const {
    for (const auto &e : m_entries)
        if (e.timer == timer) return e.dueMs;
    // An unarmed timer counts as due now, which makes its remaining time zero.
    return m_elapsedMs;
}

int ManualClock::activeTimerCount() const { return static_cast<int>(m_entries.size()); }

std::optional<Millis> ManualClock::nextDue() const {
    if (m_entries.empty()) return std::nullopt;
    qint64 best = m_entries.front().dueMs;
    for (const auto &e : m_entries) best = std::min(best, e.dueMs);
    return Millis{best - m_elapsedMs};
}

void ManualClock::advance(Millis d) {
    const qint64 target = m_elapsedMs + std::max<qint64>(0, d.count());
    for (;;) {
        // Searched afresh each round, because a fired callback may arm, stop or destroy timers.
        auto it = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
            return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
        });
        if (it == m_entries.end() || it->dueMs > target) break;
        ManualClockTimer *timer = it->timer;
        m_elapsedMs = std::max(m_elapsedMs, it->dueMs);
        m_entries.erase(it);
        // A 10 ms periodic timer under advance(25) fires at 10 and 20 and stays armed for 30. The
        // 1 ms floor keeps a zero interval from looping here forever.
        if (!timer->isSingleShot()) {
            // Periodic timers re-arm from their due time, not from when the test got round to it.
            m_entries.push_back({timer, m_elapsedMs + std::max<qint64>(1, timer->interval().count()), m_nextOrder++});
        }
        // Fired last, with the entries already settled, since the callback may stop or destroy
        // this very timer.
        timer->fireNow();
    }
    m_elapsedMs = target;
}

} // namespace vintorra::testing
