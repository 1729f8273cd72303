/*
 * Checks how a session is emptied: participants join with a name, a reset coroutine and optionally
 * a type, and a run resets them one after another, the latest to join first. Failures are
 * collected and logged without stopping the run. The steps write their names into a shared list,
 * which is how the tests see the order.
 */
#include "core/session/session_scope.h"

#include "support/async_helpers.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <stdexcept>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Empty tags: only their type identity matters to the scope.
struct Spaces {};
struct Members {};

class SessionScopeTest : public ::testing::Test {
protected:
    SessionScope scope;
    ManualClock clock;
    QStringList order;

    SessionScope::Reset step(const QString &name) {
        // The captures live in the lambda object, not in the coroutine frame, so the scope has to
        // keep the stored function alive until its task ends.
        return [this, name]() -> QCoro::Task<> {
            order << name;
            co_return;
        };
    }
};

} // namespace

TEST_F(SessionScopeTest, EmptiesInTheReverseOfJoiningAndGoesOnPastEveryFailure) {
    LogCapture log;
    scope.join("sequence", step("sequence"));
    scope.join("spaces", typeid(Spaces), [this]() -> QCoro::Task<> {
        // Recorded before the wait, so the list shows a step that has begun but not finished.
        order << "spaces";
        // Fails after waiting, as a storage removal does.
        co_await clock.delay(10ms);
        throw std::runtime_error("storage locked");
    });
    scope.join("members", typeid(Members), [this]() -> QCoro::Task<> {
        order << "members";
        throw std::runtime_error("model busy");
    });
    scope.join("catch-up", step("catch-up"));
    EXPECT_EQ(scope.participantNames(), QStringList({"catch-up", "members", "spaces", "sequence"}));

    // Starts the run without blocking; it stops inside the "spaces" step until the clock moves.
    Pending<std::vector<SessionScope::Failure>> run(scope.resetAll());
    EXPECT_EQ(order, QStringList({"catch-up", "members", "spaces"})) << "the rest waits for the one in progress";
    clock.advance(10ms);
    ASSERT_TRUE(run.done());
    EXPECT_EQ(order, QStringList({"catch-up", "members", "spaces", "sequence"}));
    const auto &failures = run.value();
    // Failures are listed in the order the steps ran, so "members" comes before "spaces".
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].participant, "members");
    EXPECT_EQ(failures[0].error, "model busy");
    EXPECT_EQ(failures[1].participant, "spaces");
    EXPECT_EQ(failures[1].error, "storage locked");
    EXPECT_TRUE(log.contains("members failed: model busy")) << log.joined().toStdString();
    EXPECT_TRUE(log.contains("spaces failed: storage locked"));
}

TEST_F(SessionScopeTest, EachTypeJoinsOnce) {
    scope.join("spaces", typeid(Spaces), step("spaces"));
    EXPECT_TRUE(scope.covers(typeid(Spaces)));
    EXPECT_FALSE(scope.covers(typeid(Members)));
    EXPECT_THROW(scope.join("spaces again", typeid(Spaces), step("again")), std::logic_error);
    runTask(scope.resetAll());
    // The refused join must leave nothing behind, so "again" does not run.
    EXPECT_EQ(order, QStringList{"spaces"});
}

TEST_F(SessionScopeTest, ASecondPassRunsOnlyWhatAskedForIt) {
    scope.join("spaces", step("spaces"));
    scope.join("drafts", step("drafts"), SessionScope::Pass::againAfterViewsClose);
    runTask(scope.resetAll());
    // The first run covers both participants in reverse order; this one adds only the second
    // "drafts".
    runTask(scope.resetLate());
    EXPECT_EQ(order, QStringList({"drafts", "spaces", "drafts"}));
}

TEST_F(SessionScopeTest, AParticipantJoiningDuringARunWaitsForTheNextOne) {
    scope.join("first", [this]() -> QCoro::Task<> {
        order << "first";
        // Joins while the scope is going through its participants, so the run in progress must
        // cope with the list growing.
        scope.join("late", step("late"));
        co_return;
    });
    runTask(scope.resetAll());
    EXPECT_EQ(order, QStringList{"first"});
    runTask(scope.resetAll());
    // "late" joined last and so runs first. The "first" step then joins another "late", which is
    // accepted because it has no type and would wait for a third run.
    EXPECT_EQ(order, QStringList({"first", "late", "first"}));
}
