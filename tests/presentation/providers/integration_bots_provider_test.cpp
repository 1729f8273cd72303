// The command list the bots holder keeps for the composer: loading, failures that keep the last
// good list, loads that overtake each other, and a sign-out.
#include "async_helpers.h"
#include "integration_holders.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

const QString kList = QStringLiteral("integration.commands.list");

QJsonObject commandsReply(const QStringList &triggers) {
    QJsonArray list;
    for (const QString &t : triggers) list.append(QJsonObject{{"trigger", t}, {"description", "d " + t}});
    return {{"commands", list}};
}

QStringList triggersOf(const IntegrationBotsProvider &p) {
    QStringList out;
    for (const SlashCommand &c : p.commands()) out << c.trigger;
    return out;
}

struct BotsCommands : ::testing::Test {
    FakeWebSocketClient client;
    ApiLogger logger;
    IntegrationUseCaseSet useCases{client, logger};
    IntegrationBotsProvider provider{useCases.bots(), useCases.loadCommands, nullptr};
};

TEST_F(BotsCommands, ALoadShowsItsFlagThenTheListAndAFailedReloadKeepsTheList) {
    QList<bool> flags;
    QObject::connect(&provider, &IntegrationBotsProvider::commandsChanged, [&] { flags << provider.isLoadingCommands(); });
    client.replyWith(kList, commandsReply({"/poll", "/remind"}));
    runTask(provider.loadCommandsNow("s1", "c1"));
    EXPECT_EQ(flags, (QList<bool>{true, false}));
    EXPECT_EQ(triggersOf(provider), (QStringList{"/poll", "/remind"}));
    EXPECT_FALSE(provider.commandsError());

    client.replyError(kList, "forbidden");
    Pending<void> failing(provider.loadCommandsNow("s1", "c2"));
    EXPECT_TRUE(failing.done());
    EXPECT_EQ(provider.commandsError(), QStringLiteral("forbidden"));
    EXPECT_EQ(triggersOf(provider), (QStringList{"/poll", "/remind"})) << "the last good list stays";
    EXPECT_FALSE(provider.isLoadingCommands());

    client.replyWith(kList, commandsReply({"/deploy"}));
    client.holdReplies(kList);
    Pending<void> again(provider.loadCommandsNow("s1", "c1"));
    EXPECT_TRUE(provider.isLoadingCommands());
    EXPECT_FALSE(provider.commandsError()) << "a new load clears the old error at once";
    client.release(kList);
    pumpEvents();
    ASSERT_TRUE(again.done());
    EXPECT_EQ(triggersOf(provider), (QStringList{"/deploy"}));
}

// Opening another conversation while the first one's commands are still coming: whichever answer
// arrives last, the list is the newest request's, and the flag stays up until that one is in.
TEST_F(BotsCommands, OnlyTheNewestLoadCounts) {
    for (const bool newestFirst : {true, false}) {
        SCOPED_TRACE(newestFirst ? "newest answers first" : "oldest answers first");
        client.holdReplies(kList);
        client.setHandler(kList, [](const FakeWebSocketClient::Request &r) {
            return QJsonObject{{"payload", commandsReply({"/from-" + r.payload->value("conversation_id").toString()})}};
        });
        Pending<void> first(provider.loadCommandsNow("s1", "old"));
        Pending<void> second(provider.loadCommandsNow("s1", "new"));
        if (newestFirst) {
            client.releaseNewest(kList);
            pumpEvents();
            EXPECT_FALSE(provider.isLoadingCommands());
            client.releaseOldest(kList);
        } else {
            client.releaseOldest(kList);
            pumpEvents();
            EXPECT_TRUE(provider.isLoadingCommands()) << "the newest is still out";
            EXPECT_TRUE(provider.commands().isEmpty() || triggersOf(provider) == QStringList{"/from-new"});
            client.releaseNewest(kList);
        }
        pumpEvents();
        ASSERT_TRUE(first.done() && second.done());
        EXPECT_EQ(triggersOf(provider), QStringList{"/from-new"});
        EXPECT_FALSE(provider.isLoadingCommands());
    }
}

TEST_F(BotsCommands, ASignOutForgetsTheListAndDropsALoadStillRunning) {
    client.replyWith(kList, commandsReply({"/poll"}));
    runTask(provider.loadCommandsNow("s1", "c1"));
    client.holdReplies(kList);
    Pending<void> late(provider.loadCommandsNow("s1", "c1"));
    runTask(provider.resetForSignOut());
    EXPECT_TRUE(provider.commands().isEmpty());
    EXPECT_FALSE(provider.isLoadingCommands());
    client.release(kList);
    pumpEvents();
    ASSERT_TRUE(late.done());
    EXPECT_TRUE(provider.commands().isEmpty()) << "the previous user's answer brings nothing";
}

} // namespace
