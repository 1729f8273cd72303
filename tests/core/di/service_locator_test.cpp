/*
 * Exercises the service locator: lazy factories, the precedence of singletons, the error for an
 * unknown type, the order of destruction and the list of types that keep per-user state. The
 * locator is shared by the whole process, so the fixture resets it before and after each test.
 * Small local types stand in for services, and some of them write to a log as they are destroyed,
 * which makes the order of a reset visible.
 */
#include "core/config/api_config.h"
#include "core/di/service_locator.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

struct Counter {
    int value = 0;
};

class ServiceLocatorTest : public ::testing::Test {
protected:
    void SetUp() override { ServiceLocator::instance().reset(); }
    void TearDown() override { ServiceLocator::instance().reset(); }
    ServiceLocator &locator = ServiceLocator::instance();
};

} // namespace

// The counter is captured by reference, so it shows when the factory runs: not at registration,
// once at the first lookup, and not again afterwards.
TEST_F(ServiceLocatorTest, FactoryRunsOnceAndItsResultIsKept) {
    int created = 0;
    locator.registerFactory<Counter>([&] {
        ++created;
        return std::make_shared<Counter>();
    });
    EXPECT_TRUE(locator.isRegistered<Counter>());
    EXPECT_EQ(created, 0);  // nothing is made before the first lookup
    Counter &first = getIt<Counter>();
    first.value = 5;
    EXPECT_EQ(&getIt<Counter>(), &first);
    EXPECT_EQ(getIt<Counter>().value, 5);
    EXPECT_EQ(created, 1);
}

// The factory is registered after the singleton and still does not run, so the later registration
// does not displace an existing instance.
TEST_F(ServiceLocatorTest, SingletonWinsOverFactory) {
    auto instance = std::make_shared<Counter>(Counter{9});
    bool factoryRan = false;
    locator.registerSingleton<Counter>(instance);
    locator.registerFactory<Counter>([&] {
        factoryRan = true;
        return std::make_shared<Counter>();
    });
    EXPECT_EQ(&getIt<Counter>(), instance.get());
    EXPECT_FALSE(factoryRan);

    // A later singleton replaces the earlier one.
    auto replacement = std::make_shared<Counter>(Counter{1});
    locator.registerSingleton<Counter>(replacement);
    EXPECT_EQ(&getIt<Counter>(), replacement.get());
}

// The lookup of Counter triggers one of ApiConfig while its own factory is still running, so the
// locator has to allow nested lookups. The 5 is ApiConfig's default syncMaxPages, carried through.
TEST_F(ServiceLocatorTest, AFactoryMayLookUpOtherServices) {
    locator.registerFactory<ApiConfig>([] { return std::make_shared<ApiConfig>(); });
    locator.registerFactory<Counter>([] {
        auto c = std::make_shared<Counter>();
        c->value = static_cast<int>(getIt<ApiConfig>().syncMaxPages);
        return c;
    });
    EXPECT_EQ(getIt<Counter>().value, 5);
}

// getIt returns a reference and has no null to answer with, so a missing registration must throw.
// The whole text is compared, so rewording the message breaks this test.
TEST_F(ServiceLocatorTest, UnregisteredTypeFailsNamingIt) {
    EXPECT_FALSE(locator.isRegistered<ApiConfig>());
    try {
        getIt<ApiConfig>();
        FAIL() << "no failure";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "Service ApiConfig not registered. Make sure to register it in ServiceRegistry.");
    }
}

namespace {

// Says goodbye to the object it was made from when destroyed, as a holder detaches from its client.
struct Source {
    // Holds the log by reference, so the log has to outlive the object.
    explicit Source(QStringList &log) : log(log) {}
    ~Source() { log.append("source"); }
    QStringList &log;
};
// The destructor writes through its source, so a source destroyed first would leave it using a
// dead object.
struct Dependent {
    explicit Dependent(Source &source) : source(source) {}
    ~Dependent() { source.log.append("dependent"); }
    Source &source;
};
// Reaches the log through two references, so both objects before it must still be alive when it
// goes.
struct Later {
    explicit Later(Dependent &d) : dependent(d) {}
    ~Later() { dependent.source.log.append("later"); }
    Dependent &dependent;
};

} // namespace

TEST_F(ServiceLocatorTest, ResetDestroysInTheReverseOrderOfCreation) {
    QStringList log;
    // Created in the order source → dependent (singleton) → later (factory, at its first lookup),
    // whatever order the registry's tables keep them in.
    locator.registerSingleton<Source>(std::make_shared<Source>(log));
    // Registered before Dependent exists, which works because the lookup inside waits for the
    // first get. This makes the order of registration differ from the order of creation.
    locator.registerFactory<Later>([this] { return std::make_shared<Later>(locator.get<Dependent>()); });
    locator.registerSingleton<Dependent>(std::make_shared<Dependent>(locator.get<Source>()));
    locator.get<Later>();
    // Reset here and not left to TearDown: the destructors write to the local log, which is gone
    // by then.
    locator.reset();
    EXPECT_EQ(log, (QStringList{"later", "dependent", "source"}));
}

namespace {

struct Holder : SessionScoped {
    QCoro::Task<> resetForSignOut() override { co_return; }
};
// Made at its first lookup, and known before that.
struct LazyHolder : SessionScoped {
    QCoro::Task<> resetForSignOut() override { co_return; }
};
// Has a virtual destructor and no link to SessionScoped, so the type alone gives no hint of user
// state.
struct Source2 {
    virtual ~Source2() = default;
};
// An implementation with per-user state behind an interface that has none.
struct CachingSource : Source2, SessionScoped {
    QCoro::Task<> resetForSignOut() override { co_return; }
};

// Sorted, so the comparisons do not depend on the order in which the locator lists its types.
QStringList userStateNames(const ServiceLocator &locator) {
    QStringList names;
    for (const auto &[type, name] : locator.userStateTypes()) names << name;
    names.sort();
    return names;
}

} // namespace

// The list carries the name a service was registered under: CachingSource appears as Source2.
// LazyHolder is listed although its factory has not run, and Counter is left out because it is not
// SessionScoped.
TEST_F(ServiceLocatorTest, KnowsWhichRegistrationsKeepPerUserState) {
    locator.registerSingleton<Holder>(std::make_shared<Holder>());
    locator.registerSingleton<Source2>(std::make_shared<CachingSource>());
    locator.registerFactory<Counter>([] { return std::make_shared<Counter>(); });
    locator.registerFactory<LazyHolder>([] { return std::make_shared<LazyHolder>(); });
    EXPECT_EQ(userStateNames(locator), QStringList({"(anonymous namespace)::Holder", "(anonymous namespace)::LazyHolder",
                                                    "(anonymous namespace)::Source2"}));
    EXPECT_EQ(locator.find<Holder>(), &locator.get<Holder>());
    EXPECT_EQ(locator.find<Counter>(), nullptr) << "find never runs a factory";

    // Replaced by something without per-user state: no longer listed. Gone with a reset.
    locator.registerSingleton<Source2>(std::make_shared<Source2>());
    // The plain Source2 took the place of the caching one, so the entry follows the current
    // instance and not the first one registered.
    EXPECT_EQ(userStateNames(locator), QStringList({"(anonymous namespace)::Holder", "(anonymous namespace)::LazyHolder"}));
    locator.reset();
    EXPECT_TRUE(locator.userStateTypes().empty());
}
