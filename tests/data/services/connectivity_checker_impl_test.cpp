/*
 * Checks how ConnectivityCheckerImpl tells a dead network from a dead server by looking up one
 * public host name. A usable address means the network works, so the server is to blame; an empty
 * answer, a null address, an exception or silence for 5 s all count as no internet. FakeResolver
 * plays the lookup and ManualClock the timeout, so nothing here touches a real network or waits in
 * real time.
 */
#include "data/services/connectivity_checker_impl.h"
#include "core/utils/completer.h"
#include "platform/host_resolver.h"
#include "support/async_helpers.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class FakeResolver final : public HostResolver {
public:
    QList<QHostAddress> addresses;
    bool fails = false;
    bool holding = false;
    QStringList asked;
    Completer<bool> held;

    // A held lookup answers only when the resolver goes away, long after the checker gave up on it.
    ~FakeResolver() override { held.complete(true); }

    // The hold comes before the failure and the answer, so a held lookup yields nothing until the
    // destructor completes it.
    QCoro::Task<QList<QHostAddress>> lookup(QString host) override {
        asked << host;
        if (holding) co_await held.wait();
        if (fails) throw std::runtime_error("resolver exploded");
        co_return addresses;
    }
};

struct CheckerCase {
    const char *name;
    QList<QHostAddress> addresses;
    bool fails;
    ConnectionFailureReason expected;
};

class Diagnosis : public ::testing::TestWithParam<CheckerCase> {};

TEST_P(Diagnosis, ResolvesThePublicHost) {
    ManualClock clock;
    FakeResolver resolver;
    resolver.addresses = GetParam().addresses;
    resolver.fails = GetParam().fails;
    ConnectivityCheckerImpl checker(resolver, clock, 5s, "public.example");
    Pending<ConnectionFailureReason> d(checker.diagnoseFailure());
    // The fake answers without suspending, so the diagnosis is finished with the clock standing
    // still.
    ASSERT_TRUE(d.done());
    EXPECT_EQ(d.value(), GetParam().expected) << GetParam().name;
    EXPECT_EQ(resolver.asked, QStringList{"public.example"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, Diagnosis,
    ::testing::Values(
        CheckerCase{"an address", {QHostAddress("142.250.1.1")}, false, ConnectionFailureReason::serverUnavailable},
        CheckerCase{"no address", {}, false, ConnectionFailureReason::noInternet},
        CheckerCase{"only empty addresses", {QHostAddress()}, false, ConnectionFailureReason::noInternet},
        CheckerCase{"the lookup fails", {}, true, ConnectionFailureReason::noInternet}));

TEST(Diagnosis, NoAnswerWithinFiveSecondsMeansNoInternet) {
    ManualClock clock;
    FakeResolver resolver;
    resolver.holding = true;
    ConnectivityCheckerImpl checker(resolver, clock);
    Pending<ConnectionFailureReason> d(checker.diagnoseFailure());
    // Checks both sides of the limit: still open at 4999 ms, decided at 5000 ms.
    clock.advance(4999ms);
    EXPECT_FALSE(d.done());
    clock.advance(1ms);
    ASSERT_TRUE(d.done());
    EXPECT_EQ(d.value(), ConnectionFailureReason::noInternet);
}

} // namespace
