// The devservice's command list and its private answer to "/remind", through the client's own
// repositories over the real WebSocket client.
#include "devservice_test_fixture.h"
#include "families/conversation_store.h"
#include "families/message_store.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "domain/entities/integration/poll.h"
#include "data/repositories/integration_bot_repository_impl.h"
#include "data/repositories/message_repository_impl.h"

#include <QJsonArray>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

// Two signed-in users meet the devservice here: mira, who has a space of her own, and oleg, who
// belongs to none. Their sockets and repositories are the client's own, while the stores behind
// the service are read directly for what a client is not told, such as how many messages a channel
// holds. Members initialise in declaration order, so accounts come before the sockets that sign in
// with them, and the sockets before the repositories that refer to them.
struct DevServiceIntegrationTest : DevServiceFixture {
    ApiLogger logger{LogLevel::error};
    DevUser &mira = newUser("mira");
    DevUser &oleg = newUser("oleg");
    std::unique_ptr<WebSocketClientImpl> miraClient = connected(mira);
    std::unique_ptr<WebSocketClientImpl> olegClient = connected(oleg);
    QString space = shareASpace(mira.id, {});
    IntegrationBotRepositoryImpl hers{*miraClient, config, logger};
    IntegrationBotRepositoryImpl his{*olegClient, config, logger};

    // Runs before the members and the base fixture are destroyed, so the events left by the two
    // disconnects are handled while sockets and service still exist.
    ~DevServiceIntegrationTest() override {
        miraClient->disconnect();
        olegClient->disconnect();
        pumpEvents();
    }

    DevUser &newUser(const char *name) {
        auto created = service.accounts().createUser(name, QString::fromLatin1(name) + "@example.org", "password1");
        // std::get throws when createUser answers with something other than a user, so a refused
        // account stops the test during construction.
        DevUser &user = *std::get<DevUser *>(created);
        user.emailVerified = true;
        return user;
    }
    // Opens the session in the account store and connects with its access token, so no login
    // request is made.
    std::unique_ptr<WebSocketClientImpl> connected(const DevUser &user) {
        auto c = newClient();
        runTask(c->connect(config.wsUrl, service.accounts().openSession(user, "test", "desktop", "test").accessToken));
        return c;
    }
    // Asks as mira, because the list depends on who is asking. With no conversation the JSON
    // lookups fall through to an empty string, which the caller has to check.
    QString firstChannel() {
        const auto &store = service.stores().get<ConversationStore>();
        return store.list(mira.id, {{"space_id", space}}).payload.value("conversations").toArray().first()["conversation_id"].toString();
    }
};

TEST_F(DevServiceIntegrationTest, MembersGetTheBuiltInCommandsAndOthersAreRefused) {
    const QString channel = firstChannel();
    ASSERT_FALSE(channel.isEmpty());
    const QList<SlashCommand> commands = runTask(hers.listCommands(space, channel));
    ASSERT_EQ(commands.size(), 2);
    EXPECT_EQ(commands.at(0).trigger, "/poll");
    EXPECT_EQ(commands.at(1).trigger, "/remind");
    for (const SlashCommand &c : commands) {
        EXPECT_TRUE(c.isBuiltin) << c.trigger.toStdString();
        EXPECT_FALSE(c.description.isEmpty());
        EXPECT_TRUE(c.hasHint());
    }

    // The space and channel are the ones that just worked for mira, so oleg's missing membership
    // is the difference. The next line turns it round: a member, but an unknown conversation.
    EXPECT_THROW(runTask(his.listCommands(space, channel)), UnknownApiException) << "not a member of the space";
    EXPECT_THROW(runTask(hers.listCommands(space, "no-such-conversation")), UnknownApiException);
}

TEST_F(DevServiceIntegrationTest, ARemindCommandIsAnsweredOnlyToItsSenderAndNotStored) {
    const QString channel = firstChannel();
    MessageRepositoryImpl messages{*miraClient, config, logger, clock};
    // Compared with the count after the command, so the test does not depend on the channel
    // starting out empty.
    const qsizetype before = service.stores().get<MessageStore>().countIn(channel);
    try {
        runTask(messages.sendMessage(channel, R"(/remind me "проверить билд" in 30m)", {}));
        ADD_FAILURE() << "an ephemeral reply is not a stored message";
    } catch (const EphemeralCommandException &e) {
        // The answer repeats what follows "/remind " unchanged, quotes included.
        EXPECT_EQ(e.content(), R"(Напоминание создано: me "проверить билд" in 30m)");
        EXPECT_EQ(e.conversationId(), channel);
    }
    EXPECT_EQ(service.stores().get<MessageStore>().countIn(channel), before);

}

// "/poll" with a question and two to ten options is a poll message; anything else gets a private
// answer on how to write one, and nothing is stored.
TEST_F(DevServiceIntegrationTest, APollCommandMakesAPollMessageOrSaysHowToWriteOne) {
    const QString channel = firstChannel();
    MessageRepositoryImpl messages{*miraClient, config, logger, clock};
    // The raw literal keeps the backslashes, so the service receives \"да\" and has to unescape
    // it. The first quoted string becomes the question and the other two the options.
    const SendMessageResult sent = runTask(messages.sendMessage(channel, R"(/poll "Скажем \"да\"?" "Тут" "Там")", {}));
    EXPECT_TRUE(sent.message.text.isEmpty()) << "the poll shows itself";
    const std::optional<Poll> poll = Poll::fromMetadata(sent.message.botMetadataJson, sent.message.id, channel);
    ASSERT_TRUE(poll);
    EXPECT_EQ(poll->question, R"(Скажем "да"?)");
    ASSERT_EQ(poll->options.size(), 2);
    EXPECT_EQ(poll->options[1].text, "Там");
    EXPECT_EQ(poll->totalVotes, 0);
    EXPECT_FALSE(poll->myVote);

    // Taken after the valid poll, so that stored message is already counted.
    const qsizetype before = service.stores().get<MessageStore>().countIn(channel);
    // In turn: no arguments, one option, a last quote left open, an empty option, and eleven
    // options, one over the limit.
    for (const char *text : {"/poll", R"(/poll "Один?" "Да")", R"(/poll "Q" "A" "B)", R"(/poll "Q" "" "B")",
                             R"(/poll "Q" "1" "2" "3" "4" "5" "6" "7" "8" "9" "10" "11")"}) {
        SCOPED_TRACE(text);
        try {
            runTask(messages.sendMessage(channel, QString::fromUtf8(text), {}));
            ADD_FAILURE() << "answered privately";
        } catch (const EphemeralCommandException &e) {
            EXPECT_TRUE(e.content().startsWith("Чтобы создать опрос: /poll")) << e.content().toStdString();
        }
    }
    EXPECT_EQ(service.stores().get<MessageStore>().countIn(channel), before);
}

} // namespace
