// The bots, incoming and outgoing webhook holders over the real repositories, with the service's
// events arriving through the frame router: space checks, busy flags, late answers.
#include "data/datasources/websocket/frame_router.h"
#include "data/datasources/websocket/integration_frame_decoder.h"

#include "async_helpers.h"
#include "integration_holders.h"
#include "json_helpers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

QJsonObject botJson(const QString &id, const QString &spaceId, const QString &name = QStringLiteral("bot")) {
    return {{"id", id}, {"space_id", spaceId}, {"name", name}};
}

QJsonObject botsReply(const QList<QJsonObject> &bots) {
    QJsonArray list;
    for (const QJsonObject &b : bots) list.append(b);
    return {{"bots", list}};
}

// Works for bots and for both kinds of webhook, since it needs nothing but an id member. The order
// is kept, so comparisons also check the position of each entry.
template <typename Entry>
QStringList idsOf(const QList<Entry> &entries) {
    QStringList out;
    for (const Entry &e : entries) out << e.id;
    return out;
}

// The three holders share one client and one decoder, which are declared before them so that they
// outlive them. A test can therefore answer requests and push service events through the same
// client, in whatever order it needs.
struct IntegrationHoldersFixture : ::testing::Test {
    FakeWebSocketClient client;
    ApiLogger logger;
    FrameRouter router{client};
    IntegrationFrameDecoder decoder;
    IntegrationUseCaseSet useCases{client, logger};
    IntegrationBotsProvider bots{useCases.bots(), useCases.loadCommands, &decoder};
    IntegrationWebhooksProvider incoming{useCases.webhooks(), &decoder};
    IntegrationOutgoingWebhooksProvider outgoing{useCases.outgoing(), &decoder};

    // Pushed frames reach the holders by way of the router and this decoder; unless it is added
    // here, the event tests would see no change at all.
    IntegrationHoldersFixture() { router.add(decoder); }

    // Pumps the event loop before returning, so the holders have handled the event by the time a
    // test checks them.
    void push(const QString &type, const QJsonObject &payload) {
        client.pushEvent(QJsonObject{{"type", type}, {"payload", payload}});
        pumpEvents();
    }
    // Besides filling the list, this makes the given space the current one, and the holder
    // compares later events and answers with that space.
    void loadBots(const QString &spaceId, const QList<QJsonObject> &list) {
        client.replyWith("integration.bot.list", botsReply(list));
        runTask(bots.loadBotsNow(spaceId));
    }
    static BotDraft draftIn(const QString &spaceId) {
        return BotDraft{spaceId, "bot", std::nullopt, std::nullopt, std::nullopt, BotEventDeliveryMode::none, {}, {}, std::nullopt};
    }
};

TEST_F(IntegrationHoldersFixture, BotEventsFollowTheListOfTheCurrentSpace) {
    loadBots("s1", {botJson("b1", "s1"), botJson("b2", "s1")});
    struct Case {
        const char *why;
        const char *type;
        QJsonObject payload;
        QStringList ids;
        int notifications;
    };
    // The rows build on each other, as the holder is not reset between them: b3 is new in the
    // second row and already listed in the third. Adding or moving a row changes what the
    // following ones must expect.
    const Case cases[] = {
        {"a bot of another space", "integration.bot.created", {{"bot", botJson("x", "s2")}}, {"b1", "b2"}, 0},
        {"a new bot of this space goes last", "integration.bot.created", {{"bot", botJson("b3", "s1")}}, {"b1", "b2", "b3"}, 1},
        {"one already listed", "integration.bot.created", {{"bot", botJson("b3", "s1")}}, {"b1", "b2", "b3"}, 0},
        {"an update of an unlisted bot adds nothing", "integration.bot.updated", {{"bot", botJson("x", "s1")}},
         {"b1", "b2", "b3"}, 0},
        {"a rotated token replaces in place", "integration.bot.token_rotated", {{"bot", botJson("b2", "s1", "renamed")}},
         {"b1", "b2", "b3"}, 1},
        {"a deletion of an unlisted id still notifies", "integration.bot.deleted", {{"bot_id", "zz"}}, {"b1", "b2", "b3"}, 1},
        {"a deletion without an id is ignored", "integration.bot.deleted", {{"id", "b1"}}, {"b1", "b2", "b3"}, 0},
        {"a created frame without a bot is ignored", "integration.bot.created", {{"id", "b9"}}, {"b1", "b2", "b3"}, 0},
        {"a deletion removes", "integration.bot.deleted", {{"bot_id", "b1"}}, {"b2", "b3"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A new spy for each row, so the count covers one pushed event and not the notifications
        // of earlier rows.
        QSignalSpy changes(&bots, &IntegrationStateProvider::changed);
        push(QString::fromLatin1(c.type), c.payload);
        EXPECT_EQ(idsOf(bots.bots()), c.ids);
        EXPECT_EQ(changes.count(), c.notifications);
    }
    // The new name came with the rotated token event, which replaced the whole entry at its old
    // position.
    EXPECT_EQ(bots.botById("b2")->name, "renamed");
    EXPECT_EQ(bots.botModel()->rowCount(), 2);
    EXPECT_EQ(bots.botModel()->data(bots.botModel()->index(0), BotListModel::TitleRole), "renamed")
        << "the list model follows a change of a row's content";
}

TEST_F(IntegrationHoldersFixture, LateAnswersNeverBringBackADeletedBotOrOneOfAnotherSpace) {
    loadBots("s1", {});
    // Created in s1, answered after the user opened s2's integrations.
    client.holdReplies("integration.bot.create");
    client.replyWith("integration.bot.create", jsonObject(R"({"bot": {"id": "late", "space_id": "s1"}, "token": "t"})"));
    // The request stays open while the user moves to s2, so its answer belongs to a space that is
    // no longer shown. The bot must stay out of the list, but the token in the answer still has to
    // reach the caller.
    Pending<std::optional<BotCreationResult>> creating(bots.createBot(draftIn("s1")));
    loadBots("s2", {botJson("c1", "s2")});
    client.release("integration.bot.create");
    pumpEvents();
    ASSERT_TRUE(creating.done());
    ASSERT_TRUE(creating.value().has_value()) << "the caller still gets its token";
    EXPECT_EQ(idsOf(bots.bots()), QStringList{"c1"});

    // Created here; the created event lists it, another member deletes it, then the answer comes.
    client.holdReplies("integration.bot.create");
    client.replyWith("integration.bot.create", jsonObject(R"({"bot": {"id": "gone", "space_id": "s2"}, "token": "t"})"));
    Pending<std::optional<BotCreationResult>> again(bots.createBot(draftIn("s2")));
    push("integration.bot.created", {{"bot", botJson("gone", "s2")}});
    push("integration.bot.deleted", {{"bot_id", "gone"}});
    // At this moment the bot is no longer listed, so checking the list for duplicates would not
    // stop the answer from adding it again.
    client.release("integration.bot.create");
    pumpEvents();
    ASSERT_TRUE(again.done());
    EXPECT_EQ(idsOf(bots.bots()), QStringList{"c1"});
    // A created event for an unlisted bot of the current space normally appends it. This one is
    // refused because the holder remembers that the id was deleted.
    push("integration.bot.created", {{"bot", botJson("gone", "s2")}});
    EXPECT_EQ(idsOf(bots.bots()), QStringList{"c1"}) << "a replayed created event of a deleted bot";
}

TEST_F(IntegrationHoldersFixture, ChangesAreExclusiveAndAFailureKeepsTheList) {
    loadBots("s1", {botJson("b1", "s1")});
    client.holdReplies("integration.bot.create");
    client.replyWith("integration.bot.create", jsonObject(R"({"bot": {"id": "b2", "space_id": "s1"}, "token": "t"})"));
    Pending<std::optional<BotCreationResult>> first(bots.createBot(draftIn("s1")));
    // The flag is set as soon as the change starts, before the service answers, and it is what
    // turns away the deletion below.
    EXPECT_TRUE(bots.isSubmitting());
    // Created after the creation has begun, so the notification for the busy flag is not counted
    // against the refused deletion.
    QSignalSpy changes(&bots, &IntegrationStateProvider::changed);
    const auto requestsBefore = client.requests().size();
    const auto refused = runTask(bots.deleteBot("b1", "s1"));
    EXPECT_FALSE(refused);
    EXPECT_EQ(changes.count(), 0) << "a refused change notifies nobody";
    EXPECT_EQ(client.requests().size(), requestsBefore) << "and sends nothing";
    client.release("integration.bot.create");
    pumpEvents();
    EXPECT_EQ(idsOf(bots.bots()), (QStringList{"b1", "b2"}));
    EXPECT_FALSE(bots.isSubmitting());

    client.replyError("integration.bot.delete", "bot not found");
    // The deletion was sent this time and failed at the service. The bot leaves the list on
    // success only, so b1 is still there.
    EXPECT_FALSE(runTask(bots.deleteBot("b1", "s1")));
    EXPECT_EQ(bots.error(), QStringLiteral("bot not found"));
    EXPECT_EQ(idsOf(bots.bots()), (QStringList{"b1", "b2"}));
    client.replyWith("integration.bot.invite", QJsonObject{});
    EXPECT_TRUE(runTask(bots.inviteBotToConversation("b1", "c1", "s1")));
    EXPECT_FALSE(bots.error()) << "a change clears the error when it starts";
    client.replyWith("integration.bot.delete", QJsonObject{});
    EXPECT_TRUE(runTask(bots.deleteBot("b1", "s1")));
    EXPECT_EQ(idsOf(bots.bots()), QStringList{"b2"});
}

TEST_F(IntegrationHoldersFixture, AnOverTakenLoadChangesNothingNotEvenTheFlag) {
    client.holdReplies("integration.bot.list");
    // The reply is built from the space in each request, so the bot's id, of-A or of-B, shows
    // which load filled the list.
    client.setHandler("integration.bot.list", [](const FakeWebSocketClient::Request &r) {
        const QString space = r.payload->value("space_id").toString();
        return QJsonObject{{"payload", botsReply({botJson("of-" + space, space)})}};
    });
    Pending<void> a(bots.loadBotsNow("A"));
    Pending<void> b(bots.loadBotsNow("B"));
    // B was asked last and is answered first. Loading counts as finished although A's request is
    // still open, because the flag follows the newest load.
    client.releaseNewest("integration.bot.list");
    pumpEvents();
    EXPECT_EQ(idsOf(bots.bots()), QStringList{"of-B"});
    EXPECT_FALSE(bots.isLoading());
    QSignalSpy changes(&bots, &IntegrationStateProvider::changed);
    client.releaseOldest("integration.bot.list");
    pumpEvents();
    EXPECT_EQ(idsOf(bots.bots()), QStringList{"of-B"});
    // A's answer must be dropped without any notification; a load that cleared the flag at its end
    // regardless would show up here.
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(IntegrationHoldersFixture, IncomingWebhooksTestAlongsideAChangeAndToggleKeepsTheError) {
    client.replyWith("integration.webhook.list", jsonObject(R"({"webhooks": [{"id": "w1", "space_id": "s1"}]})"));
    runTask(incoming.loadWebhooksNow("s1"));
    // The failed update leaves an error behind on purpose, as the toggle below is checked for not
    // clearing it, whereas a bot change clears the error when it starts.
    client.replyError("integration.webhook.update", "permission denied");
    EXPECT_FALSE(runTask(incoming.updateWebhook(WebhookChanges{"w1", "s1", QStringLiteral("n")})));
    EXPECT_EQ(incoming.error(), QStringLiteral("permission denied"));

    client.holdReplies("integration.webhook.toggle");
    client.replyWith("integration.webhook.toggle", jsonObject(R"({"webhook": {"id": "w1", "is_active": false}})"));
    Pending<bool> toggling(incoming.toggleWebhook("w1", false, "s1"));
    EXPECT_EQ(incoming.error(), QStringLiteral("permission denied")) << "a toggle leaves the earlier error while it runs";
    client.replyWith("integration.webhook.test", jsonObject(R"({})"));
    // The toggle is still unanswered here. A second change would be refused at this point, but a
    // test alters nothing in the list and may run.
    const auto tested = runTask(incoming.testWebhook("w1", "s1"));
    ASSERT_TRUE(tested.has_value()) << "a test runs beside a change";
    // The optional tells success from failure, so a reply without a message id gives an empty text
    // and not an empty optional.
    EXPECT_TRUE(tested->isEmpty()) << "no message id: an empty one";
    client.release("integration.webhook.toggle");
    pumpEvents();
    ASSERT_TRUE(toggling.done() && toggling.value());
    EXPECT_FALSE(incoming.webhooks().first().isActive);

    push("integration.webhook.disabled", {{"webhook_id", "w1"}});
    EXPECT_TRUE(incoming.webhooks().first().isAutoDisabled()) << "no reason: automatic";
    // An update for an id that is not listed must not add it; only w1 stays.
    push("integration.webhook.updated", {{"webhook", QJsonObject{{"id", "zz"}}}});
    EXPECT_EQ(idsOf(incoming.webhooks()), QStringList{"w1"});
}

TEST_F(IntegrationHoldersFixture, OutgoingAnswersJoinTheListButNeverBringBackADeletedOne) {
    client.replyWith("integration.outgoing.list", jsonObject(R"({"webhooks": [{"id": "o1", "space_id": "s1"}]})"));
    runTask(outgoing.loadOutgoingWebhooksNow("s1"));
    client.replyWith("integration.outgoing.get", jsonObject(R"({"webhook": {"id": "o2", "space_id": "s1"}})"));
    // The list held only o1, so a refresh of o2 adds it at the end. The next steps rely on that
    // entry being there.
    ASSERT_TRUE(runTask(outgoing.refreshWebhook("o2", "s1")));
    EXPECT_EQ(idsOf(outgoing.webhooks()), (QStringList{"o1", "o2"})) << "an answered webhook that is not listed joins";

    client.holdReplies("integration.outgoing.update");
    client.replyWith("integration.outgoing.update", jsonObject(R"({"webhook": {"id": "o2", "space_id": "s1"}})"));
    Pending<bool> toggling(outgoing.toggleActive("o2", false, "s1"));
    // A toggle goes out as an ordinary update that carries only the changed field beside the two
    // ids, so other settings of the webhook are not overwritten.
    EXPECT_EQ(client.requests().last().payload, jsonObject(R"({"space_id": "s1", "webhook_id": "o2", "is_active": false})"));
    // The deletion arrives between the request and its answer. Since answers may add unlisted
    // webhooks, as seen above, the deleted id has to be remembered to keep o2 out.
    push("integration.outgoing.deleted", {{"webhook_id", "o2"}});
    client.release("integration.outgoing.update");
    pumpEvents();
    ASSERT_TRUE(toggling.done());
    EXPECT_EQ(idsOf(outgoing.webhooks()), QStringList{"o1"}) << "the late answer does not re-add the deleted webhook";

    push("integration.outgoing.disabled", {{"webhook_id", "o1"}});
    // The event named no reason, so this one is filled in, and it is a reason that isAutoDisabled
    // recognises as automatic.
    EXPECT_EQ(outgoing.webhooks().first().disabledReason, QStringLiteral("auto_outgoing_consecutive_failures"));
    EXPECT_TRUE(outgoing.webhooks().first().isAutoDisabled());

    client.replyError("integration.outgoing.list_deliveries", "boom");
    EXPECT_FALSE(runTask(outgoing.loadDeliveries("o1", "all", "s1")));
    EXPECT_EQ(outgoing.error(), QStringLiteral("boom"));
    // Loading deliveries shares the error text with the changes, but a failure must not leave the
    // holder busy, or later changes would be refused.
    EXPECT_FALSE(outgoing.isSubmitting());
}

TEST_F(IntegrationHoldersFixture, ASignOutEmptiesTheListsAndDropsAnswersStillOut) {
    loadBots("s1", {botJson("b1", "s1")});
    client.holdReplies("integration.bot.update");
    client.replyWith("integration.bot.update", jsonObject(R"({"bot": {"id": "b1", "name": "late"}})"));
    Pending<std::optional<BotAccount>> updating(bots.updateBot(BotChanges{"b1", "s1", "bot"}));
    // The update is still unanswered when the sign-out happens. The busy flag is cleared at once
    // and not when the answer comes, so the next session does not start blocked.
    runTask(bots.resetForSignOut());
    EXPECT_TRUE(bots.bots().isEmpty());
    EXPECT_FALSE(bots.currentSpaceId());
    EXPECT_FALSE(bots.isSubmitting());
    // The answer names b1, which was listed before the sign-out. It has to be dropped, or one
    // user's bot would appear in the emptied list.
    client.release("integration.bot.update");
    pumpEvents();
    ASSERT_TRUE(updating.done());
    EXPECT_TRUE(bots.bots().isEmpty());
    push("integration.bot.created", {{"bot", botJson("b2", "")}});
    EXPECT_TRUE(bots.bots().isEmpty()) << "no space is open, so no event lists a bot";
}

} // namespace
