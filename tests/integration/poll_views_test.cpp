// Polls between two members as they use them: A, in the composed client with the real main screen,
// writes "/poll" through its form; the devservice makes the poll message, and both see it. B, a
// second client with its own connection and polls holder, votes: A's card follows the counts live
// without taking B's vote for A's own, and A's own vote then reaches B without moving B's mark.
#include "composed_app.h"
#include "devservice_test_fixture.h"
#include "families/conversation_store.h"

#include "data/datasources/websocket/frame_router.h"
#include "data/datasources/websocket/integration_frame_decoder.h"
#include "data/repositories/integration_poll_repository_impl.h"
#include "domain/use_cases/integration/vote_poll_use_cases.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/integration_polls_provider.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/services/snack_bar_service.h"
#include "support/qml_harness.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QTest>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

// The other member: a client of its own (its own bus and sequence numbers), the integrations
// decoder on its frames and a polls holder as the application makes it.
struct SecondMember {
    IntegrationFrameDecoder decoder;  // outlives the router that hands it frames
    EventBus bus;
    std::shared_ptr<InMemoryStorageAdapter> adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl storage{adapter};
    SeqTracker seq{storage};
    ApiConfig config;
    ApiLogger logger{LogLevel::error};
    std::unique_ptr<WebSocketClientImpl> client;
    std::unique_ptr<FrameRouter> router;
    std::unique_ptr<IntegrationPollRepositoryImpl> repository;
    std::unique_ptr<VotePollUseCase> vote;
    std::unique_ptr<UnvotePollUseCase> unvote;
    std::unique_ptr<IntegrationPollsProvider> polls;
    QList<QJsonObject> newMessages;

    void connect(DevService &service, Clock &clock, const DevUser &user) {
        config.wsUrl = service.wsUrl().toString();
        client = std::make_unique<WebSocketClientImpl>(config, bus, seq, clock);
        router = std::make_unique<FrameRouter>(*client);
        router->add(decoder);
        QObject::connect(client.get(), &WebSocketClient::messageStream, [this](const QJsonObject &frame) {
            if (frame.value("type") == "message.new") newMessages << frame.value("payload").toObject().value("message").toObject();
        });
        runTask(client->connect(config.wsUrl, service.accounts().openSession(user, "test", "desktop", "test").accessToken));
        repository = std::make_unique<IntegrationPollRepositoryImpl>(*client, config, logger);
        vote = std::make_unique<VotePollUseCase>(*repository);
        unvote = std::make_unique<UnvotePollUseCase>(*repository);
        const QString me = user.id;
        polls = std::make_unique<IntegrationPollsProvider>(*vote, *unvote, bus, [me] { return me; }, &decoder);
    }
    ~SecondMember() {
        polls.reset();
        if (client) client->disconnect();
        pumpEvents();
    }
};

class PollViewsTest : public ::testing::Test, public ComposedApp {
protected:
    DevService service{clock};
    std::unique_ptr<QmlHarness> harness;
    DevUser *owner = nullptr;
    DevUser *member = nullptr;
    QString space;
    QString channel;
    SecondMember b;

    void SetUp() override {
        locator.reset();
        ASSERT_TRUE(service.listen());
        owner = &newVerifiedUser(service, "owner");
        member = &newVerifiedUser(service, "member");
        space = shareASpace(service, owner->id, {member->id}, QStringLiteral("Кинолюбители"));
        channel = service.stores()
                      .get<ConversationStore>()
                      .list(owner->id, {{"space_id", space}})
                      .payload.value("conversations")
                      .toArray()
                      .first()["conversation_id"]
                      .toString();
        b.connect(service, clock, *member);

        ASSERT_TRUE(startSignedIn(service.wsUrl().toString(), "owner@example.org", "password1"));
        ASSERT_TRUE(spinUntil([&] { return locator.get<SpacesProvider>().selectedSpaceId() == space; }));
        ASSERT_TRUE(showApplicationPages(harness)) << harness->errors().toStdString();
        harness->settle();
        ASSERT_TRUE(spinUntil([&] { return locator.get<ConversationsProvider>().selectedConversationId() == channel; }));
    }

    void TearDown() override {
        harness.reset();
        endApp();
    }

    AuthProvider &auth() { return locator.get<AuthProvider>(); }

    bool showsSoon(const QString &name) { return harness->showsSoon(name); }

    // Typed into the composer's field, key by key.
    void typeInComposer(const QString &text) {
        QQuickItem *field = harness->find("composerSlot")->findChild<QQuickItem *>("composerField");
        ASSERT_TRUE(field);
        harness->click(field);
        field->forceActiveFocus();
        harness->settle();
        for (const char c : text.toStdString()) QTest::keyClick(harness->window(), c);
        harness->settle();
        ASSERT_EQ(field->property("text").toString(), text);
    }

    // A picks "/poll" in the composer's command list and fills its form.
    void writePoll(const QString &question, const QStringList &options) {
        typeInComposer("/po");
        ASSERT_TRUE(showsSoon("slashRow0")) << "the conversation's commands are offered";
        harness->key(Qt::Key_Return);
        ASSERT_TRUE(showsSoon("poll-question-field"));
        ASSERT_TRUE(harness->typeInto("poll-question-field", question));
        for (int i = 0; i < options.size(); ++i) {
            if (!harness->find(QStringLiteral("poll-option-field-%1").arg(i))) {
                harness->click("poll-add-option");
                harness->settle();
            }
            ASSERT_TRUE(harness->typeInto(QStringLiteral("poll-option-field-%1").arg(i), options.at(i)));
        }
        harness->click("command-form-submit");
        harness->settle();
    }

    QQuickItem *pollCard() {
        QQuickItem *found = nullptr;
        spinUntil([&] {
            harness->settle();
            found = named(harness->window()->contentItem(), "pollCard");
            return found && found->isVisible();
        });
        return found;
    }
    // The first item of that name under `in` in the visual tree (delegates included).
    static QQuickItem *named(QQuickItem *in, const QString &name) {
        QList<QQuickItem *> items{in};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i)->objectName() == name) return items.at(i);
            items += items.at(i)->childItems();
        }
        return nullptr;
    }
    // Per option of A's card: "text votes" with " *" for A's own vote.
    QStringList shownRows(QQuickItem *card) {
        QStringList rows;
        for (int i = 0; QQuickItem *row = named(card, QStringLiteral("pollOption_%1").arg(i)); ++i)
            rows << QStringLiteral("%1 %2%3")
                        .arg(named(row, "pollOptionText")->property("text").toString(),
                             named(row, "pollOptionVotes")->property("text").toString(),
                             row->property("selected").toBool() ? QStringLiteral(" *") : QString());
        return rows;
    }
    bool rowsBecome(QQuickItem *card, const QStringList &rows) {
        return spinUntil([&] {
            harness->settle();
            return shownRows(card) == rows;
        });
    }
};

} // namespace

TEST_F(PollViewsTest, BothMembersSeeThePollAndEachOnesVoteStaysTheirOwn) {
    writePoll("Что смотрим?", {"Комедию", "Драму", "Мультфильм"});
    ASSERT_TRUE(spinUntil([&] { return !b.newMessages.isEmpty(); })) << "the poll message went out";
    QQuickItem *card = pollCard();
    ASSERT_TRUE(card) << harness->errors().toStdString();
    EXPECT_EQ(named(card, "pollQuestion")->property("text").toString(), "Что смотрим?");
    EXPECT_EQ(shownRows(card), (QStringList{"Комедию 0 голосов", "Драму 0 голосов", "Мультфильм 0 голосов"}));

    // B gets the same poll with the message and registers it as B's card would.
    ASSERT_TRUE(spinUntil([&] { return !b.newMessages.isEmpty(); }));
    const QJsonObject atB = b.newMessages.last();
    const std::optional<Poll> bPoll =
        Poll::fromMetadata(atB.value("bot_metadata_json").toString(), atB.value("message_id").toString(),
                           atB.value("conversation_id").toString());
    ASSERT_TRUE(bPoll) << "the message carries its poll";
    EXPECT_EQ(bPoll->question, "Что смотрим?");
    b.polls->registerPoll(*bPoll);

    // B votes for the drama: A's card counts it, and does not mark it as A's.
    b.polls->vote(bPoll->id, bPoll->options.at(1).id);
    ASSERT_TRUE(spinUntil([&] { return !b.polls->isPending(bPoll->id); }));
    EXPECT_EQ(b.polls->poll(bPoll->id)->myVote, bPoll->options.at(1).id);
    EXPECT_TRUE(rowsBecome(card, {"Комедию 0 голосов", "Драму 1 голос", "Мультфильм 0 голосов"})) << shownRows(card).join(" | ").toStdString();
    harness->saveForReview("poll_after_other_vote");

    // A votes for the comedy by pressing it: marked on A's side at once, counted on B's, and B's own
    // mark stays on the drama.
    harness->click(named(card, "pollOption_0"));
    EXPECT_TRUE(rowsBecome(card, {"Комедию 1 голос *", "Драму 1 голос", "Мультфильм 0 голосов"})) << shownRows(card).join(" | ").toStdString();
    ASSERT_TRUE(spinUntil([&] { return b.polls->poll(bPoll->id)->options.at(0).voteCount == 1; }));
    EXPECT_EQ(b.polls->poll(bPoll->id)->myVote, bPoll->options.at(1).id) << "A's vote is not B's";
    EXPECT_EQ(b.polls->poll(bPoll->id)->totalVotes, 2);

    // B withdraws: A's mark and count stay.
    b.polls->vote(bPoll->id, bPoll->options.at(1).id);
    EXPECT_TRUE(rowsBecome(card, {"Комедию 1 голос *", "Драму 0 голосов", "Мультфильм 0 голосов"})) << shownRows(card).join(" | ").toStdString();
    EXPECT_FALSE(b.polls->poll(bPoll->id)->myVote);
}

// A "/poll" the service cannot read makes no poll: its private answer says how to write one.
TEST_F(PollViewsTest, APollCommandWithTooFewOptionsIsAnsweredPrivately) {
    typeInComposer("/poll \"Only one?\" \"Yes\"");
    ASSERT_FALSE(harness->isShown("slashRow0")) << "past the command's name the list has closed";
    harness->key(Qt::Key_Return);
    auto &notices = locator.get<SnackBarService>();
    ASSERT_TRUE(spinUntil([&] { return notices.text().contains("/poll"); })) << notices.text().toStdString();
    EXPECT_EQ(notices.title(), "Только вы видите это");
    EXPECT_FALSE(named(harness->window()->contentItem(), "pollCard"));
}
