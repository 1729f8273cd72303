// The scripted client that state-holder tests stand on: held requests must come through however a
// test releases them, or a test crashes where the code under test did nothing wrong.
#include "fake_websocket_client.h"
#include "manual_clock.h"
#include "support/async_helpers.h"

#include "core/exceptions/api_exception.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;
using namespace std::chrono_literals;

namespace {

// Not a coroutine itself: it hands back the task that send() made. The 5000 ms limit is longer
// than any time these tests let pass, so a request made here does not time out.
QCoro::Task<QJsonObject> ask(FakeWebSocketClient &client, const QString &type) {
    return client.send(type, QJsonObject{{"asked", type}}, Millis(5000));
}

// A reply without a payload or without "n" reads as 0, which is why the scripted answers are 1 and
// 2: a missing answer cannot be taken for a right one.
int answered(const QJsonObject &reply) { return reply.value("payload").toObject().value("n").toInt(); }

} // namespace

TEST(FakeWebSocketClient, HeldRequestsReleasedInOneTurnAllGetTheirAnswers) {
    struct Case {
        const char *what;
        // Runs while two "a" requests and one "b" request are held, and has to let all three
        // through without a turn of the event loop in between.
        std::function<void(FakeWebSocketClient &)> releaseAll;
    };
    const Case cases[] = {
        {"two kinds released back to back",
         [](FakeWebSocketClient &c) {
             c.release("a");
             c.release("b");
         }},
        {"one at a time, oldest first, in one turn",
         [](FakeWebSocketClient &c) {
             c.releaseOldest("a");
             c.releaseOldest("a");
             c.releaseNewest("b");
         }},
        {"the same kind released twice",
         [](FakeWebSocketClient &c) {
             c.release("a");
             c.release("a");
             c.release("b");
         }},
    };
    for (const Case &c : cases) {
        FakeWebSocketClient client;
        client.replyWith("a", QJsonObject{{"n", 1}});
        client.replyWith("b", QJsonObject{{"n", 2}});
        client.holdReplies("a");
        client.holdReplies("b");
        Pending<QJsonObject> firstA(ask(client, "a"));
        Pending<QJsonObject> secondA(ask(client, "a"));
        Pending<QJsonObject> onlyB(ask(client, "b"));
        // Pumping before the check shows that the requests are really held and not just slow;
        // otherwise the checks after the release would prove nothing.
        pumpEvents();
        ASSERT_FALSE(firstA.done() || secondA.done() || onlyB.done()) << c.what;

        c.releaseAll(client);
        pumpEvents();
        // An assertion, not an expectation, so that value() is never asked of a request that has
        // not finished.
        ASSERT_TRUE(firstA.done() && secondA.done() && onlyB.done()) << c.what;
        EXPECT_EQ(answered(firstA.value()), 1) << c.what;
        EXPECT_EQ(answered(secondA.value()), 1) << c.what;
        EXPECT_EQ(answered(onlyB.value()), 2) << c.what;
        EXPECT_EQ(client.heldCount("a") + client.heldCount("b"), 0) << c.what;
    }
}

TEST(FakeWebSocketClient, AReleasedRequestAndATimedOutOneInTheSameTurnEachEndTheirOwnWay) {
    ManualClock clock;
    FakeWebSocketClient client(&clock);
    // Makes held requests obey their time limit, measured on the manual clock, so the test decides
    // the moment of the timeout.
    client.heldRequestsTimeOut = true;
    client.replyWith("a", QJsonObject{{"n", 1}});
    client.holdReplies("a");
    client.holdReplies("slow");
    Pending<QJsonObject> quick(ask(client, "a"));
    Pending<QJsonObject> slow(client.send("slow", std::nullopt, Millis(1000)));
    // One second is exactly the 1000 ms limit of the slow request and far below the 5000 ms of the
    // quick one.
    clock.advance(1s);  // the slow one times out ...
    client.release("a");  // ... and the quick one is let through before either resumes
    pumpEvents();
    ASSERT_TRUE(quick.done() && slow.done());
    EXPECT_EQ(answered(quick.value()), 1);
    EXPECT_TRUE(slow.failed());
    // value() throws the failure the request ended with, so the type of the error can be checked
    // too.
    EXPECT_THROW(slow.value(), TimeoutException);
}

TEST(FakeWebSocketClient, ARequestLetThroughOneByOneLeavesTheOthersWaiting) {
    FakeWebSocketClient client;
    client.replyWith("a", QJsonObject{{"n", 1}});
    client.holdReplies("a");
    Pending<QJsonObject> older(ask(client, "a"));
    Pending<QJsonObject> newer(ask(client, "a"));
    // Letting the newer one go first shows that a release is not bound to the order of arrival.
    client.releaseNewest("a");
    pumpEvents();
    EXPECT_TRUE(newer.done());
    EXPECT_FALSE(older.done());
    EXPECT_EQ(client.heldCount("a"), 1);
    // Frees the remaining request, which shows that the earlier single release left it usable.
    client.release("a");
    pumpEvents();
    EXPECT_TRUE(older.done());
}
