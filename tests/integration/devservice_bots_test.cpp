// The devservice's bots through the client's own repository: a manager creates, invites, rotates
// and deletes; the bot posts over HTTP with its token and a member sees the message live; an old
// token stops working; members without the right are refused. A bot edits what its own message
// carries and members hear the edit.
#include "devservice_test_fixture.h"
#include "families/conversation_store.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/repositories/integration_bot_repository_impl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

// The members build on one another in the order of declaration: users, then their connected
// clients, then the shared space, then the repositories over those clients. Moving one above what
// it uses would read it before it is initialised.
struct DevServiceBotsTest : DevServiceFixture {
    ApiLogger logger{LogLevel::error};
    QNetworkAccessManager network;
    // A reference to the account held by the service, not a copy, so the user seen here is the one
    // the service works with.
    DevUser &owner = newBotsUser("owner");
    DevUser &member = newBotsUser("member");
    std::unique_ptr<WebSocketClientImpl> ownerClient = connectedBotsUser(owner);
    std::unique_ptr<WebSocketClientImpl> memberClient = connectedBotsUser(member);
    QString space = shareASpace(owner.id, {member.id});
    // Both repositories run the same code; the user signed in on the connection behind each
    // decides what the service allows.
    IntegrationBotRepositoryImpl managerSide{*ownerClient, config, logger};
    IntegrationBotRepositoryImpl memberSide{*memberClient, config, logger};
    // Grows over the whole test and is not cleared, so tests search it by frame type or count the
    // matches.
    QList<QJsonObject> memberFrames;

    // The body runs after all members exist, so the handler can append to memberFrames from the
    // first frame it gets.
    DevServiceBotsTest() {
        QObject::connect(memberClient.get(), &WebSocketClient::messageStream, [this](const QJsonObject &f) { memberFrames << f; });
    }
    // The handler writes to memberFrames, which is destroyed before memberClient. Disconnecting
    // and pumping the events here lets pending frames arrive while the list still exists.
    ~DevServiceBotsTest() override {
        ownerClient->disconnect();
        memberClient->disconnect();
        pumpEvents();
    }

    // Creates the account directly in the service. If createUser() returns something other than a
    // user, std::get throws and the test fails during setup. Setting emailVerified by hand
    // replaces the round with the mailed PIN.
    DevUser &newBotsUser(const char *name) {
        auto created = service.accounts().createUser(name, QString::fromLatin1(name) + "@example.org", "password1");
        DevUser &user = *std::get<DevUser *>(created);
        user.emailVerified = true;
        return user;
    }
    // Opens the session in the service itself and connects with its access token, so no sign-in
    // request is needed.
    std::unique_ptr<WebSocketClientImpl> connectedBotsUser(const DevUser &user) {
        auto c = newClient();
        runTask(c->connect(config.wsUrl, service.accounts().openSession(user, "test", "desktop", "test").accessToken));
        return c;
    }
    // Reads the service's own store in process and takes the first conversation that the owner has
    // in the space.
    QString generalChannel() {
        const auto &store = service.stores().get<ConversationStore>();
        return store.list(owner.id, {{"space_id", space}}).payload.value("conversations").toArray().first()["conversation_id"].toString();
    }
    // The bot's HTTP post; the status and the JSON answer.
    std::pair<int, QJsonObject> post(const QString &token, const QString &conversationId, const QString &text) {
        return send("POST", QStringLiteral("/api/v1/bot/messages"), token, {{"conversation_id", conversationId}, {"text", text}});
    }
    // The bot's edit of a message of its own.
    std::pair<int, QJsonObject> edit(const QString &token, const QString &messageId, const QJsonObject &body) {
        return send("PATCH", QStringLiteral("/api/v1/bot/messages/") + messageId, token, body);
    }
    // Plain HTTP without the client's repository, because a bot has no session and is known by its
    // bearer token alone.
    std::pair<int, QJsonObject> send(const QByteArray &method, const QString &path, const QString &token, const QJsonObject &body) {
        QNetworkRequest request(service.httpUrl(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply *reply = network.sendCustomRequest(request, method, QJsonDocument(body).toJson());
        // The reply can finish only while events are processed, so the wait has to spin the loop.
        spinUntil([&] { return reply->isFinished(); });
        // Without an HTTP response the attribute is empty and the status becomes 0, which matches
        // none of the codes the tests expect.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A body that is not a JSON object gives an empty object here.
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return {status, answer};
    }
};

TEST_F(DevServiceBotsTest, ABotPostsWithItsTokenUntilTheTokenIsReplaced) {
    const QString channel = generalChannel();
    ASSERT_FALSE(channel.isEmpty());
    BotDraft draft{space, "deploy-bot", QStringLiteral("Deploy"), std::nullopt, std::nullopt, BotEventDeliveryMode::webhook,
                   {OutgoingWebhookEventType::messageCreated}, {channel}, QStringLiteral("https://ci.example/hook")};
    const BotCreationResult created = runTask(managerSide.createBot(draft));
    EXPECT_EQ(created.bot.name, "deploy-bot");
    EXPECT_EQ(created.bot.eventDeliveryMode, BotEventDeliveryMode::webhook);
    EXPECT_EQ(created.bot.channelIds, QStringList{channel});
    EXPECT_FALSE(created.token.isEmpty());
    EXPECT_TRUE(created.webhookSigningSecret.has_value());
    ASSERT_EQ(runTask(managerSide.listBots(space)).size(), 1);

    // The token is accepted but the bot is not in the conversation, hence 403 and not 401. Naming
    // the channel in the draft was not enough; it takes the invitation below.
    EXPECT_EQ(post(created.token, channel, "рано").first, 403) << "not invited yet";
    runTask(managerSide.inviteBotToConversation(created.bot.id, channel, space));
    const auto [status, answer] = post(created.token, channel, "Сборка 42 выкачена");
    ASSERT_EQ(status, 200) << QJsonDocument(answer).toJson().toStdString();
    // The member's frame travels on another connection than the HTTP answer and may come later.
    ASSERT_TRUE(spinUntil([&] {
        for (const QJsonObject &f : memberFrames)
            if (f.value("type") == "message.new") return true;
        return false;
    }));
    QJsonObject shown;
    for (const QJsonObject &f : memberFrames)
        if (f.value("type") == "message.new") shown = f.value("payload").toObject();
    EXPECT_TRUE(QJsonDocument(shown).toJson().contains("Сборка 42 выкачена"));
    EXPECT_TRUE(QJsonDocument(shown).toJson().contains("deploy-bot")) << "the bot is the author";
    // One, not two: the post refused before the invitation is not counted.
    EXPECT_EQ(runTask(managerSide.listBots(space)).first().messageCount, 1);

    const BotTokenRegenerationResult rotated = runTask(managerSide.regenerateToken(created.bot.id, space));
    EXPECT_NE(rotated.token, created.token);
    // The replaced token is now unknown, so the answer is 401 although the bot is still in the
    // channel.
    EXPECT_EQ(post(created.token, channel, "старый").first, 401);
    EXPECT_EQ(post(rotated.token, channel, "новый").first, 200);

    runTask(managerSide.deleteBot(created.bot.id, space));
    EXPECT_TRUE(runTask(managerSide.listBots(space)).isEmpty());
    EXPECT_EQ(post(rotated.token, channel, "после удаления").first, 401);
}

TEST_F(DevServiceBotsTest, OnlyManagersSeeAndChangeBots) {
    struct Case {
        const char *why;
        // Kept as a function so that the call runs inside the loop's try block and not while the
        // table is built.
        std::function<void()> call;
        const char *error;
    };
    const Case cases[] = {
        {"a member lists", [&] { runTask(memberSide.listBots(space)); }, "admin access required"},
        {"a member creates",
         [&] { runTask(memberSide.createBot(BotDraft{space, "x", {}, {}, {}, BotEventDeliveryMode::none, {}, {}, {}})); },
         "admin access required"},
        {"another space", [&] { runTask(managerSide.listBots("space-unknown")); }, "not a member of this space"},
        {"an unknown bot", [&] { runTask(managerSide.deleteBot("bot-none", space)); }, "bot not found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        try {
            c.call();
            // Reached when the call returns without throwing, that is, when something was allowed
            // that should have been refused.
            ADD_FAILURE() << "refused";
        } catch (const UnknownApiException &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.error));
        }
    }
}

} // namespace

TEST_F(DevServiceBotsTest, ABotChangesTheMetadataOfItsOwnMessagesOnly) {
    const QString channel = generalChannel();
    // Returns just the token, as that is all a bot needs to post and edit. Both bots are invited
    // to the same channel, so a refusal between them cannot come from a lack of access to it.
    const auto makeBot = [&](const char *name) {
        BotDraft draft{space, name, QString::fromLatin1(name), std::nullopt, std::nullopt, BotEventDeliveryMode::none, {}, {}, std::nullopt};
        const BotCreationResult created = runTask(managerSide.createBot(draft));
        runTask(managerSide.inviteBotToConversation(created.bot.id, channel, space));
        return created.token;
    };
    const QString token = makeBot("runner");
    const QString otherToken = makeBot("other");
    const auto [status, posted] = post(token, channel, QStringLiteral("Агент работает"));
    ASSERT_EQ(status, 200);
    const QString messageId = posted.value("message").toObject().value("message_id").toString();
    const QString otherMessageId = post(otherToken, channel, QStringLiteral("чужое")).second.value("message").toObject().value("message_id").toString();
    // Shows that the other bot may post here, so its 404 below is about whose message it is.
    ASSERT_FALSE(otherMessageId.isEmpty());

    struct Refused {
        const char *what;
        QString token;
        QString messageId;
        QJsonObject body;
        int status;
    };
    const QJsonObject metadata{{"bot_metadata_json", R"({"kind":"agent_run"})"}};
    // Another bot's message gets the same 404 as an unknown one. The "no metadata" row shows that
    // an edit must carry bot_metadata_json even if it changes the text; an empty string is
    // accepted there, so the last two rows fail because of their text.
    const Refused refused[] = {
        {"an unknown token", "nope", messageId, metadata, 401},
        {"another bot's message", otherToken, messageId, metadata, 404},
        {"an unknown message", token, "m-unknown", metadata, 404},
        {"no metadata", token, messageId, {{"text", "x"}}, 400},
        {"metadata that is no text", token, messageId, {{"bot_metadata_json", QJsonObject{}}}, 400},
        {"a text that is no text", token, messageId, {{"bot_metadata_json", ""}, {"text", 5}}, 400},
        {"a blank text", token, messageId, {{"bot_metadata_json", ""}, {"text", "  "}}, 400},
    };
    for (const Refused &c : refused) EXPECT_EQ(edit(c.token, c.messageId, c.body).first, c.status) << c.what;
    // Gives frames already on their way a chance to arrive; without it the check for no edits
    // could pass too early.
    pumpEvents();
    // Filters memberFrames anew on each call, so the count adds up over the test: 1 after the
    // first accepted edit, 2 after the second.
    const auto edits = [&] {
        QList<QJsonObject> out;
        for (const QJsonObject &f : memberFrames)
            if (f.value("type") == "message.edited") out << f.value("payload").toObject();
        return out;
    };
    EXPECT_TRUE(edits().isEmpty()) << "a refused edit tells nobody";

    // The metadata alone: the text stays, and the message is not marked edited.
    ASSERT_EQ(edit(token, messageId, metadata).first, 200);
    ASSERT_TRUE(spinUntil([&] { return edits().size() == 1; }));
    EXPECT_EQ(edits().last().value("message_id").toString(), messageId);
    // The request carried no text, yet the frame holds the full current one, so members can show
    // the message from the frame alone.
    EXPECT_EQ(edits().last().value("text").toString(), QStringLiteral("Агент работает"));
    EXPECT_EQ(edits().last().value("bot_metadata_json").toString(), R"({"kind":"agent_run"})");
    EXPECT_FALSE(edits().last().contains("edited_at"));

    // A new text marks it edited; an empty metadata text clears the metadata.
    ASSERT_EQ(edit(token, messageId, {{"text", QStringLiteral("Готово")}, {"bot_metadata_json", ""}}).first, 200);
    ASSERT_TRUE(spinUntil([&] { return edits().size() == 2; }));
    EXPECT_EQ(edits().last().value("text").toString(), QStringLiteral("Готово"));
    // isNull() is false for an absent key, so the frame must carry the field with an explicit null
    // for members to learn that the metadata is gone.
    EXPECT_TRUE(edits().last().value("bot_metadata_json").isNull());
    EXPECT_TRUE(edits().last().contains("edited_at"));
}
