/*
 * Pins down the behaviour of the manual clock that other tests rely on. Nothing fires until
 * advance is called; it then steps through the due timers in order, setting the current time to
 * the due moment before a callback runs. Coroutine delays and callbacks tied to a context object
 * follow the same clock.
 */
#include "support/async_helpers.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

TEST(ManualClock, FiresTimersInDueOrderAndMovesNowToEachDueTime) {
    ManualClock clock;
    const QDateTime start = clock.now();
    QStringList fired;
    QList<qint64> seenAt;
    auto a = clock.singleShotTimer(3s);
    auto b = clock.singleShotTimer(1s);
    auto c = clock.singleShotTimer(1s);  // same due time as b, armed later: fires after b
    for (auto *t : {a.get(), b.get(), c.get()}) {
        const QString name = t == a.get() ? "a" : t == b.get() ? "b" : "c";
        // The name is copied because it ends with the loop pass, while the lists outlive the
        // timers' callbacks.
        QObject::connect(t, &ClockTimer::timeout, [&, name] {
            fired << name;
            seenAt << start.msecsTo(clock.now());
        });
        t->start();
    }
    // Ends at 2 s, yet both callbacks must see 1000 ms, the time they were due.
    clock.advance(2s);
    EXPECT_EQ(fired, (QStringList{"b", "c"}));
    clock.advance(1s);
    EXPECT_EQ(fired, (QStringList{"b", "c", "a"}));
    EXPECT_EQ(seenAt, (QList<qint64>{1000, 1000, 3000}));
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(ManualClock, PeriodicTimerFiresOncePerIntervalUntilStopped) {
    ManualClock clock;
    auto t = clock.periodicTimer(25s);
    int count = 0;
    QObject::connect(t.get(), &ClockTimer::timeout, [&] { ++count; });
    t->start();
    clock.advance(100s);
    // Firings at 25, 50, 75 and 100 s: a timer due exactly at the end of the advance counts.
    EXPECT_EQ(count, 4);
    t->stop();
    clock.advance(100s);
    EXPECT_EQ(count, 4);
}

TEST(ManualClock, RestartingATimerPushesItsDueTimeBack) {
    ManualClock clock;
    auto t = clock.singleShotTimer(10s);
    int count = 0;
    QObject::connect(t.get(), &ClockTimer::timeout, [&] { ++count; });
    t->start();
    clock.advance(8s);
    // Restarted at 8 s, the timer is due at 18 s, so it stays silent at 16 s, past its first due
    // time of 10 s.
    t->start();
    EXPECT_EQ(t->remaining(), 10s);
    clock.advance(8s);
    EXPECT_EQ(count, 0);
    clock.advance(2s);
    EXPECT_EQ(count, 1);
}

TEST(ManualClock, DestroyedTimerNeverFires) {
    ManualClock clock;
    int count = 0;
    {
        auto t = clock.singleShotTimer(1s);
        QObject::connect(t.get(), &ClockTimer::timeout, [&] { ++count; });
        t->start();
    }
    clock.advance(5s);
    EXPECT_EQ(count, 0);
    // Destroying the timer also takes it off the clock's list.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(ManualClock, DelayResumesACoroutineOnlyWhenTimeReachesIt) {
    ManualClock clock;
    int stage = 0;
    auto flow = [&]() -> QCoro::Task<> {
        stage = 1;
        co_await clock.delay(2s);
        stage = 2;
        co_await clock.delay(3s);
        stage = 3;
    };
    // The coroutine runs at once up to its first wait. The lambda is kept in a variable because
    // the coroutine reaches its captures through it.
    Pending<void> pending(flow());
    EXPECT_EQ(stage, 1);
    clock.advance(1999ms);
    EXPECT_EQ(stage, 1);
    clock.advance(1ms);
    EXPECT_EQ(stage, 2);
    // A timer armed while advancing is honoured within the same advance.
    clock.advance(10s);
    // The second delay was armed at 2 s and is due at 5 s, well inside the advance to 12 s.
    EXPECT_EQ(stage, 3);
    EXPECT_TRUE(pending.done());
}

TEST(ManualClock, SingleShotWithContextIsDroppedWhenContextDies) {
    ManualClock clock;
    int count = 0;
    auto *context = new QObject;
    clock.singleShot(1s, context, [&] { ++count; });
    clock.singleShot(1s, nullptr, [&] { ++count; });
    delete context;
    clock.advance(1s);
    // Only the callback without a context runs; the other was dropped with its object.
    EXPECT_EQ(count, 1);
}
