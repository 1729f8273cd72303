// The command lists the bots holder keeps for the composers, one per conversation: loading, failures
// that keep the last good list, loads that overtake each other, and a sign-out.
#include "async_helpers.h"
#include "integration_holders.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

const QString kList = QStringLiteral("integration.commands.list");

// Wraps the triggers the way the holder's reply is shaped here: an array under "commands", each
// entry with a description made from its trigger, so "/poll" comes with "d /poll".
QJsonObject commandsReply(const QStringList &triggers) {
    QJsonArray list;
    for (const QString &t : triggers) list.append(QJsonObject{{"trigger", t}, {"description", "d " + t}});
    return {{"commands", list}};
}

// Keeps the order the holder gives, so comparing the result with a literal list checks the order
// as well as the content.
QStringList triggersOf(const IntegrationBotsProvider &p, const QString &conversationId) {
    QStringList out;
    for (const SlashCommand &c : p.commands(conversationId)) out << c.trigger;
    return out;
}

// Members are built from top to bottom, and each one is handed something declared above it: the
// client and logger go into the use cases, and those go into the provider. Moving a line up would
// hand over an object not yet built.
struct BotsCommands : ::testing::Test {
    FakeWebSocketClient client;
    ApiLogger logger;
    IntegrationUseCaseSet useCases{client, logger};
    IntegrationBotsProvider provider{useCases.bots(), useCases.loadCommands, nullptr};
};

TEST_F(BotsCommands, ALoadShowsItsFlagThenTheListAndAFailedReloadKeepsTheList) {
    QList<std::pair<QString, bool>> flags;
    // The flag is read inside the slot, so each entry records what a view would see at the moment
    // of the signal, not the state after the load has ended.
    QObject::connect(&provider, &IntegrationBotsProvider::commandsChanged,
                     [&](const QString &c) { flags.append({c, provider.isLoadingCommands(c)}); });
    client.replyWith(kList, commandsReply({"/poll", "/remind"}));
    runTask(provider.loadCommandsNow("s1", "c1"));
    // Exactly two signals: the flag is already up when the first one goes out, and already down at
    // the second.
    EXPECT_EQ(flags, (QList<std::pair<QString, bool>>{{"c1", true}, {"c1", false}}));
    EXPECT_EQ(triggersOf(provider, "c1"), (QStringList{"/poll", "/remind"}));
    EXPECT_FALSE(provider.commandsError("c1"));

    client.replyError(kList, "forbidden");
    Pending<void> failing(provider.loadCommandsNow("s1", "c1"));
    EXPECT_TRUE(failing.done());
    EXPECT_EQ(provider.commandsError("c1"), QStringLiteral("forbidden"));
    EXPECT_EQ(triggersOf(provider, "c1"), (QStringList{"/poll", "/remind"})) << "the last good list stays";
    EXPECT_FALSE(provider.isLoadingCommands("c1"));

    client.replyWith(kList, commandsReply({"/deploy"}));
    // Holding the reply keeps the load open, so the flag and the cleared error can be checked
    // before the new list arrives.
    client.holdReplies(kList);
    Pending<void> again(provider.loadCommandsNow("s1", "c1"));
    EXPECT_TRUE(provider.isLoadingCommands("c1"));
    EXPECT_FALSE(provider.commandsError("c1")) << "a new load clears the old error at once";
    client.release(kList);
    pumpEvents();
    ASSERT_TRUE(again.done());
    EXPECT_EQ(triggersOf(provider, "c1"), (QStringList{"/deploy"}));
}

// Two conversations (a thread beside its channel) each keep their own list, whichever answers
// last; two loads of one conversation leave the newest's list, with the flag up until it is in.
TEST_F(BotsCommands, EachConversationKeepsItsOwnListAndItsNewestLoadCounts) {
    // The counter is static, so it runs on through both passes of the loop and no two answers
    // carry the same trigger, such as "/from-channel-1" and "/from-thread-2". A list left by one
    // load can therefore be told from the list of another.
    client.setHandler(kList, [](const FakeWebSocketClient::Request &r) {
        static int answered = 0;
        return QJsonObject{{"payload", commandsReply({QString("/from-%1-%2").arg(r.payload->value("conversation_id").toString()).arg(++answered)})}};
    });
    // Both passes use the same provider, so the second starts with the lists the first one left.
    for (const bool newestFirst : {true, false}) {
        SCOPED_TRACE(newestFirst ? "newest answers first" : "oldest answers first");
        client.holdReplies(kList);
        Pending<void> channel(provider.loadCommandsNow("s1", "channel"));
        Pending<void> thread(provider.loadCommandsNow("s1", "thread"));
        if (newestFirst) client.releaseNewest(kList);
        else client.releaseOldest(kList);
        pumpEvents();
        EXPECT_NE(provider.isLoadingCommands("channel"), provider.isLoadingCommands("thread")) << "one is in, one is out";
        client.release(kList);
        pumpEvents();
        ASSERT_TRUE(channel.done() && thread.done());
        ASSERT_EQ(triggersOf(provider, "channel").size(), 1);
        EXPECT_TRUE(triggersOf(provider, "channel").first().startsWith("/from-channel-"));
        ASSERT_EQ(triggersOf(provider, "thread").size(), 1);
        EXPECT_TRUE(triggersOf(provider, "thread").first().startsWith("/from-thread-"));
        EXPECT_FALSE(provider.isLoadingCommands("channel") || provider.isLoadingCommands("thread"));

        // Now both loads are for one conversation, so the second replaces the first instead of
        // running beside it.
        client.holdReplies(kList);
        Pending<void> older(provider.loadCommandsNow("s1", "channel"));
        Pending<void> newer(provider.loadCommandsNow("s1", "channel"));
        if (newestFirst) {
            client.releaseNewest(kList);
            pumpEvents();
            // The flag follows the newest load alone: it is down here although the older request
            // is still held.
            EXPECT_FALSE(provider.isLoadingCommands("channel"));
        } else {
            client.releaseOldest(kList);
            pumpEvents();
            EXPECT_TRUE(provider.isLoadingCommands("channel")) << "the newest is still out";
        }
        // Taken before the remaining reply is let go. It is the newest load's list only in the
        // newest-first pass, which is why the comparison below is limited to that pass.
        const QStringList newest = triggersOf(provider, "channel");
        client.release(kList);
        pumpEvents();
        ASSERT_TRUE(older.done() && newer.done());
        if (newestFirst) {
            EXPECT_EQ(triggersOf(provider, "channel"), newest) << "the older answer brings nothing";
        }
        EXPECT_FALSE(provider.isLoadingCommands("channel"));
    }
}

TEST_F(BotsCommands, ASignOutForgetsTheListAndDropsALoadStillRunning) {
    client.replyWith(kList, commandsReply({"/poll"}));
    runTask(provider.loadCommandsNow("s1", "c1"));
    client.holdReplies(kList);
    // The load has to be under way, with its reply held, before the sign-out; otherwise there
    // would be no late answer to drop.
    Pending<void> late(provider.loadCommandsNow("s1", "c1"));
    runTask(provider.resetForSignOut());
    EXPECT_TRUE(provider.holdsNoCommands());
    // The flag drops with the sign-out itself, without waiting for the held reply.
    EXPECT_FALSE(provider.isLoadingCommands("c1"));
    client.release(kList);
    pumpEvents();
    // The dropped load still runs to its end, so whoever awaits it is not left hanging.
    ASSERT_TRUE(late.done());
    EXPECT_TRUE(provider.holdsNoCommands()) << "the previous user's answer brings nothing";
}

} // namespace
