#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vintorra {

using Millis = std::chrono::milliseconds;
using namespace std::chrono_literals;

class Clock;

// A timer driven by a Clock. Owned by its creator (usually a unique_ptr member of a state holder),
// so it stops when its owner goes away. `timeout` is emitted on the UI thread.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    ~ClockTimer() override;

    void start();                 // (re)arms with the current interval
    void start(Millis interval);  // sets the interval and (re)arms
    void stop();
    bool isActive() const { return m_active; }
    Millis interval() const { return m_interval; }
    void setInterval(Millis interval) { m_interval = interval; }
    bool isSingleShot() const { return m_singleShot; }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    // Time left before the next timeout; zero when inactive.
    Millis remaining() const;

signals:
    void timeout();

protected:
    explicit ClockTimer(QObject *parent = nullptr) : QObject(parent) {}
    virtual void arm() = 0;
    virtual void disarm() = 0;
    virtual Millis remainingImpl() const = 0;
    // Called by the implementation when the armed interval has elapsed.
    void fire();

private:
    bool m_active = false;
    bool m_singleShot = false;
    Millis m_interval{0};
};

// An owned timer that may be dropped from inside its own timeout (by the slot or the coroutine it
// resumed): dropping it stops it at once and deletes it on a later turn of the event loop.
struct DeferredTimerDeleter {
    void operator()(ClockTimer *timer) const;
};
using DeferredTimer = std::unique_ptr<ClockTimer, DeferredTimerDeleter>;

// The one source of "now" and of timers. Production uses SystemClock; tests use ManualClock, whose
// advance() fires due timers in order, so no test waits for real time.
class Clock {
public:
    virtual ~Clock() = default;

    // Wall-clock time (UTC-based instant; callers convert with toLocalTime() where a view needs it).
    virtual QDateTime now() const = 0;
    // Monotonic milliseconds for measuring durations; unaffected by wall-clock changes.
    virtual qint64 monotonicMs() const = 0;

    virtual std::unique_ptr<ClockTimer> createTimer() = 0;

    std::unique_ptr<ClockTimer> singleShotTimer(Millis interval);
    std::unique_ptr<ClockTimer> periodicTimer(Millis interval);
    // A started timer whose timeout runs `fn` (on `context`, and only while it lives).
    DeferredTimer startTimer(Millis interval, bool periodic, QObject *context, std::function<void()> fn);

    // Runs `fn` once after `interval` unless `context` is gone by then. Fire and forget.
    void singleShot(Millis interval, QObject *context, std::function<void()> fn);

    // Completes after `interval`. A coroutine that awaits this must re-check its owner afterwards.
    QCoro::Task<> delay(Millis interval);
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    std::unique_ptr<ClockTimer> createTimer() override;
};

// Seconds as whole numbers, the way durations appear in texts and logs.
inline qint64 wholeSeconds(Millis d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); }

} // namespace vintorra
