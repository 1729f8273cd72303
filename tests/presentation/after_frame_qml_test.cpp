// `AfterFrame.run(context, fn)`, the views' deferred call: later, once, only while the object that
// asked lives, and a throwing function is logged instead of reaching the event loop.
#include "support/async_helpers.h"
#include "support/log_capture.h"
#include "support/qml_harness.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

using namespace vintorra::testing;

namespace {

// Loads one inline item that counts runs and appends each call's tag, so a test can tell a missing
// call from a repeated or reordered one. SetUp uses a fatal assertion: if the QML doesn't load,
// the test body is skipped and never touches a missing root.
class AfterFrameInViews : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.loadInline(R"qml(Item {
                id: root
                property int runs: 0
                property string order: ""
                function schedule(context, tag) {
                    AfterFrame.run(context, () => { root.runs += 1; root.order += tag })
                }
                function scheduleThrowing() {
                    AfterFrame.run(root, () => { throw new Error("boom") })
                }
            })qml"))
            << harness.errors().toStdString();
    }

    void schedule(QObject *context, const QString &tag) {
        // Untyped parameters of a QML function are QVariant in the meta-object, so both arguments
        // are wrapped; a plain QObject* or QString argument would not match the signature.
        QMetaObject::invokeMethod(harness.root(), "schedule", Q_ARG(QVariant, QVariant::fromValue(context)),
                                  Q_ARG(QVariant, tag));
    }
    int runs() const { return harness.root()->property("runs").toInt(); }

    QmlHarness harness;
};

TEST_F(AfterFrameInViews, RunsInALaterTurnOnceAndInOrder) {
    schedule(harness.root(), QStringLiteral("a"));
    schedule(harness.root(), QStringLiteral("b"));
    EXPECT_EQ(runs(), 0) << "ran inside the turn that asked";
    pumpEvents();
    EXPECT_EQ(runs(), 2);
    EXPECT_EQ(harness.root()->property("order").toString(), QStringLiteral("ab"));
    // A second pump with nothing new scheduled would expose a call that stayed queued and ran
    // again.
    pumpEvents();
    EXPECT_EQ(runs(), 2);
}

TEST_F(AfterFrameInViews, NothingRunsForAnObjectGoneBeforeTheTurn) {
    auto page = std::make_unique<QObject>();
    schedule(page.get(), QStringLiteral("late"));
    // The call on the living root is the control: a count of 1 shows that the pump did deliver
    // calls and dropped just the one tied to the destroyed page.
    schedule(harness.root(), QStringLiteral("kept"));
    page.reset();
    pumpEvents();
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(harness.root()->property("order").toString(), QStringLiteral("kept"));
}

TEST_F(AfterFrameInViews, AThrowingFunctionIsLoggedAndLaterOnesStillRun) {
    LogCapture log;
    QMetaObject::invokeMethod(harness.root(), "scheduleThrowing");
    // Queued behind the throwing call in the same pump, so it runs only if the exception didn't
    // stop the rest.
    schedule(harness.root(), QStringLiteral("after"));
    pumpEvents();
    EXPECT_TRUE(log.contains(QStringLiteral("boom"))) << log.joined().toStdString();
    EXPECT_EQ(runs(), 1);
}

} // namespace
