/*
 * Runs RetryPolicy against a clock that moves only when told to, so waits of many seconds cost no
 * real time. A Script supplies an operation that throws its listed errors in turn; execute calls
 * it, waits on the clock after a retryable failure and calls it again, and Pending holds the
 * running task until the test reads its outcome. The timing tests step to just before a deadline,
 * check that nothing happened, then step onto it. The last two tests ask getRetryDelay for single
 * delays without running a task.
 */
#include "core/exceptions/retry_policy.h"

#include "async_helpers.h"
#include "manual_clock.h"
#include "log_capture.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::ManualClock;
using vintorra::testing::LogCapture;
using vintorra::testing::Pending;

namespace {

// An operation that fails with the given errors in turn, then succeeds with the attempt number.
struct Script {
    // One callable per failing call, each of which throws when it is invoked.
    std::vector<std::function<void()>> failures;
    int calls = 0;

    std::function<QCoro::Task<int>()> operation() {
        // The lambda keeps a pointer to this Script, so the Script must outlive the task; the
        // tests declare it before the Pending, which is then destroyed first.
        return [this]() -> QCoro::Task<int> {
            const int call = ++calls;
            // Calls count from 1 and the list from 0. With two failures, calls 1 and 2 throw and
            // call 3 returns 3; with an empty list the first call succeeds.
            if (call <= static_cast<int>(failures.size())) failures[call - 1]();
            co_return call;
        };
    }
};

// Keeps the error by its concrete type E, so the throw is seen as that kind and not as a base
// class.
template <typename E>
std::function<void()> fail(E error) {
    return [error] { throw error; };
}

} // namespace

TEST(RetryPolicy, RetriesTransientFailuresWithGrowingDelays) {
    ManualClock clock;
    LogCapture log;
    Script script{{fail(NetworkException("Down")), fail(NetworkException("Down")), fail(NetworkException("Still down"))}};
    Pending<int> run(RetryPolicy{}.execute<int>(clock, script.operation()));

    // The first attempt has already run before the clock moves; only the retries wait.
    EXPECT_EQ(script.calls, 1);
    // The first wait is 2000 ms and the second 4000 ms. Each is checked one millisecond early and
    // then exactly on time.
    clock.advance(1999ms);
    EXPECT_EQ(script.calls, 1);
    clock.advance(1ms);
    EXPECT_EQ(script.calls, 2);
    clock.advance(3999ms);
    EXPECT_EQ(script.calls, 2);
    clock.advance(1ms);
    EXPECT_EQ(script.calls, 3);
    ASSERT_TRUE(run.done());
    // The attempts are used up: the last failure passes through unchanged.
    try {
        run.value();
        FAIL() << "no failure";
    } catch (const NetworkException &e) {
        EXPECT_EQ(e.message(), "Still down");
    }
    // Three attempts give two lines, because nothing is waited for after the last one.
    EXPECT_EQ(log.lines(), (QStringList{"Retry attempt 1/3 after 2000ms: Down", "Retry attempt 2/3 after 4000ms: Down"}));
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(RetryPolicy, SucceedsOnALaterAttempt) {
    ManualClock clock;
    LogCapture log;
    Script script{{fail(ServerException::fromStatusCode(503))}};
    Pending<int> run(RetryPolicy{}.execute<int>(clock, script.operation()));
    clock.advance(2s);
    ASSERT_TRUE(run.done());
    // The value is the number of the call that succeeded, so 2 means exactly one retry.
    EXPECT_EQ(run.value(), 2);
}

TEST(RetryPolicy, RateLimitRetryAfterWinsOverTheBackoff) {
    ManualClock clock;
    LogCapture log;
    // The plain backoff would wait 2s after a first failure; the 45s from the error replaces it,
    // so the task is still open at 44s.
    Script script{{fail(RateLimitException::tooManyRequests(std::nullopt, 45s))}};
    Pending<int> run(RetryPolicy{}.execute<int>(clock, script.operation()));
    clock.advance(44s);
    EXPECT_FALSE(run.done());
    clock.advance(1s);
    ASSERT_TRUE(run.done());
    EXPECT_EQ(run.value(), 2);
}

TEST(RetryPolicy, NonRetryableFailuresRunOnce) {
    struct Case {
        const char *name;
        std::function<void()> failure;
    };
    const std::vector<Case> cases = {
        {"validation", fail(ValidationException("bad"))},
        {"unknown", fail(UnknownApiException("x"))},
        // Retryable by its own rule, but not one of the kinds the policy retries.
        {"http 503", fail(HttpApiException("HTTP 503", 503))},
        {"plain error", fail(std::runtime_error("plain"))},
    };
    for (const auto &c : cases) {
        ManualClock clock;
        // The failure is listed twice, so a wrong retry would show up as a second call.
        Script script{{c.failure, c.failure}};
        Pending<int> run(RetryPolicy{}.execute<int>(clock, script.operation()));
        ASSERT_TRUE(run.done()) << c.name;
        EXPECT_TRUE(run.failed()) << c.name;
        EXPECT_EQ(script.calls, 1) << c.name;
        EXPECT_EQ(clock.activeTimerCount(), 0) << c.name;
    }
}

TEST(RetryPolicy, NoAttemptsRunsNothing) {
    // With no attempt allowed the operation is not called at all, and the task fails with an error
    // that quotes the configured number, even -1.
    for (int maxAttempts : {0, -1}) {
        ManualClock clock;
        Script script;
        RetryPolicy policy;
        policy.maxAttempts = maxAttempts;
        Pending<int> run(policy.execute<int>(clock, script.operation()));
        ASSERT_TRUE(run.failed());
        EXPECT_EQ(script.calls, 0);
        try {
            run.value();
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Retry failed after %1 attempts").arg(maxAttempts));
        }
    }
}

TEST(RetryPolicy, OutlivesATemporaryPolicy) {
    ManualClock clock;
    LogCapture log;
    Script script{{fail(TimeoutException("slow", 1s))}};
    // The policy is destroyed when this lambda returns, while its task still has to wait for the
    // retry, so the task cannot depend on the policy object being alive.
    auto makeTask = [&] {
        RetryPolicy temporary;
        temporary.initialDelay = 5s;
        return temporary.execute<int>(clock, script.operation());
    };
    Pending<int> run(makeTask());
    clock.advance(5s);
    ASSERT_TRUE(run.done());
    EXPECT_EQ(run.value(), 2);
}

TEST(RetryPolicy, GetRetryDelay) {
    const RetryPolicy policy;
    const NetworkException network("x");
    struct Case {
        int failedAttempt;
        // A reference, so the errors above must outlive the table; holding ApiException by value
        // would lose the concrete kind that carries the delay hint.
        const ApiException &error;
        Millis expected;
    };
    const RateLimitException limited = RateLimitException::tooManyRequests(std::nullopt, 45s);
    const RateLimitException noHint = RateLimitException::tooManyRequests();
    const RateLimitException negative("x", -5s, std::nullopt);
    // The delay doubles from 2s and stops at 16s: 2, 4, 8, 16, then 16 again. Attempt 60 checks
    // that the doubling does not overflow before the cap applies. A hint from the server wins over
    // the backoff, a missing one falls back to it, so attempt 3 gives 8s, and a negative one
    // counts as no wait.
    const std::vector<Case> cases = {
        {1, network, 2s},  {2, network, 4s},  {3, network, 8s},  {4, network, 16s},
        {5, network, 16s}, {60, network, 16s}, {1, limited, 45s}, {3, noHint, 8s},
        {1, negative, 0s},
    };
    for (const auto &c : cases) EXPECT_EQ(policy.getRetryDelay(c.failedAttempt, c.error), c.expected) << c.failedAttempt;
}

TEST(RetryPolicy, JitterSpreadsByAQuarterAtMost) {
    RetryPolicy policy;
    policy.useJitter = true;
    // A fixed seed repeats the same sequence in each run, so the test cannot fail by chance.
    SeededRandom random(7);
    const NetworkException network("x");
    bool sawDifferent = false;
    for (int i = 0; i < 200; ++i) {
        // Attempt 2 has a base delay of 4000 ms, and a quarter of that is 1000 ms, hence the
        // bounds of 3000 and 5000.
        const Millis d = policy.getRetryDelay(2, network, &random);
        EXPECT_GE(d, 3000ms);
        EXPECT_LE(d, 5000ms);
        // The bounds alone would also hold with no jitter at all, so at least one delay has to
        // differ from the base.
        sawDifferent |= d != 4000ms;
    }
    EXPECT_TRUE(sawDifferent);
}
