// A registration that keeps a user's state without joining the session scope stops the start.
#include "composition/module_helpers.h"
#include "composition/modules.h"
#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/session/session_scope.h"

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// The empty resets are enough for these holders: the tests look at who derives from SessionScoped
// and who joined, not at what a reset clears.
struct JoinedHolder : SessionScoped {
    QCoro::Task<> resetForSignOut() override { co_return; }
};
struct ForgottenHolder : SessionScoped {
    QCoro::Task<> resetForSignOut() override { co_return; }
};
// Registered through a factory below, so its per-user state has to be recognised from the type,
// with no instance to look at.
struct ForgottenLazyHolder : SessionScoped {
    QCoro::Task<> resetForSignOut() override { co_return; }
};
struct Repository {
    virtual ~Repository() = default;
};
// A cache of the user's records behind an interface that says nothing of it.
struct CachingRepository : Repository, SessionScoped {
    QCoro::Task<> resetForSignOut() override { co_return; }
};

// The locator is one instance for the whole process, so it is emptied on both sides of a test;
// leftovers would otherwise show up in the next test's check.
class SessionScopeCheckTest : public ::testing::Test {
protected:
    ServiceLocator &locator = ServiceLocator::instance();
    void SetUp() override { locator.reset(); }
    void TearDown() override { locator.reset(); }

    // The start with a core of its own and the given area modules; answers the failure's text.
    std::string start(std::vector<AreaModule> areas) {
        // Only std::logic_error is turned into text; another exception type escapes and fails the
        // test. The locator is not reset here, so a test can go on examining what the start
        // registered.
        try {
            setupDependencies(
                locator, ApiConfig{},
                [](ServiceLocator &l, const ApiConfig &) { l.registerSingleton<EventBus>(std::make_shared<EventBus>()); },
                areas);
        } catch (const std::logic_error &e) {
            return e.what();
        }
        return "started";
    }
};

} // namespace

// A single failure text must hold all three names, so the check cannot stop at the first holder it
// finds. No expected name is part of another holder's name: "ForgottenHolder" does not occur in
// "ForgottenLazyHolder", so each search proves its own case.
TEST_F(SessionScopeCheckTest, EveryHolderOfUserStateThatDidNotJoinIsNamed) {
    const std::string failure = start({{"careful",
                                        [](ServiceLocator &l) {
                                            l.registerSingleton<JoinedHolder>(std::make_shared<JoinedHolder>());
                                            joinSessionScope<JoinedHolder>(l);
                                        }},
                                       {"forgetful", [](ServiceLocator &l) {
                                            l.registerSingleton<ForgottenHolder>(std::make_shared<ForgottenHolder>());
                                            l.registerFactory<ForgottenLazyHolder>(
                                                [] { return std::make_shared<ForgottenLazyHolder>(); });
                                            // Repository itself does not derive from
                                            // SessionScoped; only the instance handed over shows
                                            // that user state is kept.
                                            l.registerSingleton<Repository>(std::make_shared<CachingRepository>());
                                        }}});
    EXPECT_NE(failure.find("ForgottenHolder"), std::string::npos) << failure;
    EXPECT_NE(failure.find("ForgottenLazyHolder"), std::string::npos) << failure;
    EXPECT_NE(failure.find("Repository"), std::string::npos) << failure;
    EXPECT_EQ(failure.find("JoinedHolder"), std::string::npos) << failure;
}

TEST_F(SessionScopeCheckTest, JoinedHoldersStartAndJoiningTwiceIsRefused) {
    EXPECT_EQ(start({{"careful",
                      [](ServiceLocator &l) {
                          l.registerFactory<JoinedHolder>([] { return std::make_shared<JoinedHolder>(); });
                          joinSessionScope<JoinedHolder>(l);
                      }}}),
              "started");
    // The first join was made inside start() and is still in force, so this second one for the
    // same type must throw.
    EXPECT_THROW(joinSessionScope<JoinedHolder>(locator), std::logic_error);
    // find() does not run a factory, so null shows that neither the join nor the start's check
    // created the holder.
    EXPECT_EQ(locator.find<JoinedHolder>(), nullptr) << "joining made nothing";
}
