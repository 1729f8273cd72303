/*
 * Checks a value that is settled once and can be awaited by several coroutines. Copies of a
 * Completer share one state, so a waiter, the test and a copy can come and go independently.
 */
#include "core/utils/completer.h"
#include "support/async_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Takes its own copy, which stays in the coroutine frame and keeps the shared state reachable
// while it waits.
QCoro::Task<int> waitFor(Completer<int> c, QStringList *order, QString name) {
    const int v = co_await c.wait();
    *order << name;
    co_return v;
}

TEST(Completer, EveryWaiterGetsTheOneValueInTheOrderTheyWaited) {
    Completer<int> c;
    QStringList order;
    Pending<int> a(waitFor(c, &order, "a"));
    Pending<int> b(waitFor(c, &order, "b"));
    EXPECT_FALSE(a.done());
    EXPECT_TRUE(c.complete(7));
    EXPECT_FALSE(c.complete(8));  // the first settlement wins
    EXPECT_FALSE(c.failWith(std::runtime_error("late")));
    ASSERT_TRUE(a.done() && b.done());
    EXPECT_EQ(order, (QStringList{"a", "b"}));
    EXPECT_EQ(a.value(), 7);
    EXPECT_EQ(b.value(), 7);
    Pending<int> late(waitFor(c, &order, "late"));  // waiting on a settled one continues at once
    EXPECT_EQ(late.value(), 7);
}

TEST(Completer, FailureReachesEveryWaiter) {
    Completer<int> c;
    QStringList order;
    Pending<int> a(waitFor(c, &order, "a"));
    c.failWith(std::runtime_error("boom"));
    ASSERT_TRUE(a.failed());
    EXPECT_THROW(a.value(), std::runtime_error);
    // The exception leaves the coroutine at the co_await, before the name is added.
    EXPECT_TRUE(order.isEmpty());
}

TEST(Completer, WaitersOutliveTheCompleterThatSettledThem) {
    QStringList order;
    std::optional<Pending<int>> a;
    {
        Completer<int> c;
        a.emplace(waitFor(c, &order, "a"));
        Completer<int> copy = c;
        // Settled through the copy, and both handles are gone before the value is read.
        copy.complete(3);
    }
    EXPECT_EQ(a->value(), 3);
}

} // namespace
