#include "core/utils/clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <coroutine>

namespace vintorra {

ClockTimer::~ClockTimer() = default;

void ClockTimer::start() {
    if (m_active) disarm();
    m_active = true;
    arm();
}

void ClockTimer::start(Millis interval) {
    m_interval = interval;
    start();
}

void ClockTimer::stop() {
    if (!m_active) return;
    m_active = false;
    disarm();
}

Millis ClockTimer::remaining() const { return m_active ? remainingImpl() : Millis{0}; }

void ClockTimer::fire() {
    if (!m_active) return;
    if (m_singleShot) {
        m_active = false;
        disarm();
    }
    // The slot may delete this timer; nothing touches members after the emit.
    Q_EMIT timeout();
}

std::unique_ptr<ClockTimer> Clock::singleShotTimer(Millis interval) {
    auto timer = createTimer();
    timer->setSingleShot(true);
    timer->setInterval(interval);
    return timer;
}

std::unique_ptr<ClockTimer> Clock::periodicTimer(Millis interval) {
    auto timer = createTimer();
    timer->setSingleShot(false);
    timer->setInterval(interval);
    return timer;
}

void DeferredTimerDeleter::operator()(ClockTimer *timer) const {
    timer->stop();
    timer->deleteLater();
}

DeferredTimer Clock::startTimer(Millis interval, bool periodic, QObject *context, std::function<void()> fn) {
    DeferredTimer timer((periodic ? periodicTimer(interval) : singleShotTimer(interval)).release());
    QObject::connect(timer.get(), &ClockTimer::timeout, context ? context : timer.get(), std::move(fn));
    timer->start();
    return timer;
}

void Clock::singleShot(Millis interval, QObject *context, std::function<void()> fn) {
    ClockTimer *timer = singleShotTimer(interval).release();
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    if (context) {
        // The timer dies with its context, so a pending call never outlives what it touches.
        timer->setParent(context);
    }
    QObject::connect(timer, &ClockTimer::timeout, timer, [timer, guard, hasContext, fn = std::move(fn)]() {
        if (!hasContext || guard) fn();
        timer->deleteLater();
    });
    timer->start();
}

namespace {

// Resumes the awaiting coroutine directly from the timer's timeout (QCoro's signal awaiter resumes
// through a queued call, which would let a ManualClock run ahead of the code it drives).
struct TimerAwaiter {
    ClockTimer *timer;
    QMetaObject::Connection connection;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        connection = QObject::connect(timer, &ClockTimer::timeout, timer, [this, handle] {
            QObject::disconnect(connection);
            handle.resume();
        });
        timer->start();
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<> Clock::delay(Millis interval) {
    // Released to deleteLater after the wake-up: the timer must not be destroyed while it is
    // still emitting the signal that resumed us.
    ClockTimer *timer = singleShotTimer(std::max(interval, Millis{0})).release();
    co_await TimerAwaiter{timer, {}};
    timer->deleteLater();
}

namespace {

class SystemClockTimer final : public ClockTimer {
public:
    SystemClockTimer() {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (!isSingleShot()) arm();
            fire();
        });
    }

protected:
    void arm() override { m_timer.start(static_cast<int>(interval().count())); }
    void disarm() override { m_timer.stop(); }
    Millis remainingImpl() const override { return Millis{std::max(0, m_timer.remainingTime())}; }

private:
    QTimer m_timer;
};

QElapsedTimer &processTimer() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

} // namespace

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

qint64 SystemClock::monotonicMs() const { return processTimer().elapsed(); }

std::unique_ptr<ClockTimer> SystemClock::createTimer() { return std::make_unique<SystemClockTimer>(); }

} // namespace vintorra
