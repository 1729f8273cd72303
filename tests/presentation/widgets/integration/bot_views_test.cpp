// The bot screens in the offscreen harness over real holders and a scripted service: the list's
// states (a failed change leaves the bots in view), the form's create, and the token reveal's
// "Готово".
#include "core/di/service_locator.h"
#include "presentation/navigation/navigator.h"

#include "async_helpers.h"
#include "borrowed.h"
#include "integration_holders.h"
#include "json_helpers.h"
#include "qml_harness.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Loads the bot screens' QML into an offscreen harness and checks what is shown, enabled and sent.
// SetUp registers a real provider in the service locator before the harness exists, so the loaded
// screens work on the same object that the tests load and change directly. Replies are scripted on
// the fake client first, then an action runs, and settle() must follow before the items are read.
// Items are reached by name through the harness, and the last test reads the payload that the
// client recorded.
class BotViews : public ::testing::Test {
protected:
    FakeWebSocketClient client;
    ApiLogger logger;
    IntegrationUseCaseSet useCases{client, logger};
    // Owned by the fixture, not by the locator, so the locator's entry has to be gone before the
    // fixture is; the reset in TearDown sees to that.
    IntegrationBotsProvider bots{useCases.bots(), useCases.loadCommands, nullptr};
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override {
        auto &locator = ServiceLocator::instance();
        // Clears what an earlier test may have left in the shared instance.
        locator.reset();
        locator.registerSingleton<IntegrationBotsProvider>(borrowed(bots));
        harness = std::make_unique<QmlHarness>();
    }
    void TearDown() override {
        // The screens go first, while the provider they use is still registered and alive.
        harness.reset();
        ServiceLocator::instance().reset();
    }
    void settle() {
        // Pending events are delivered first, so that the harness settles on items that already
        // reflect them.
        pumpEvents();
        harness->settle();
    }
};

TEST_F(BotViews, TheListShowsCardsAndKeepsThemWhenAChangeFails) {
    client.replyWith("integration.bot.list", jsonObject(R"({"bots": [
        {"id": "b1", "space_id": "s1", "name": "deploy-bot", "display_name": "Deploy", "message_count": 12},
        {"id": "b2", "space_id": "s1", "name": "quiet", "is_active": false}]})"));
    runTask(bots.loadBotsNow("s1"));
    // The bots are loaded before the view, so the cards have data from the start.
    ASSERT_TRUE(harness->load("presentation/widgets/integration/BotListView.qml", {{"spaceId", "s1"}}, {700, 500}))
        << harness->errors().toStdString();
    settle();
    EXPECT_TRUE(harness->isShown("botCard_b1"));
    EXPECT_TRUE(harness->isShown("botCard_b2"));
    EXPECT_FALSE(harness->isShown("botsErrorBanner"));
    harness->saveForReview("bot_list");

    client.replyError("integration.bot.delete", "permission denied");
    // The result of the call is false, and the provider keeps b1 because the service did not
    // confirm the deletion.
    EXPECT_FALSE(runTask(bots.deleteBot("b1", "s1")));
    settle();
    EXPECT_TRUE(harness->isShown("botCard_b1")) << "a failed deletion does not hide the list";
    EXPECT_TRUE(harness->isShown("botsErrorBanner"));
    // Two different items: the banner appears together with the cards, while botsError stands for
    // a failure with no list to show.
    EXPECT_FALSE(harness->isShown("botsError"));
    harness->saveForReview("bot_list_failed_change");

    client.replyError("integration.bot.list", "integration service unavailable");
    // The failed load is for another space, s2, and still does not empty the list taken from s1.
    runTask(bots.loadBotsNow("s2"));
    settle();
    EXPECT_TRUE(harness->isShown("botCard_b1")) << "a failed load keeps the last list in view";
    client.replyWith("integration.bot.list", QJsonObject{{"bots", QJsonArray{}}});
    // A successful but empty answer does replace the list, unlike the failure before it, and the
    // empty state offers a way to create a bot.
    runTask(bots.loadBotsNow("s2"));
    settle();
    EXPECT_TRUE(harness->isShown("botsEmpty"));
    EXPECT_TRUE(harness->isShown("createBotEmpty"));
}

TEST_F(BotViews, TheRevealPageWaitsForTheTickAndShowsAMissingToken) {
    ASSERT_TRUE(harness->load("presentation/screens/BotTokenRevealScreen.qml",
                              {{"botName", "Deploy"}, {"token", "qvb_123"}, {"deliveryMode", "poll"}}, {800, 700}))
        << harness->errors().toStdString();
    settle();
    EXPECT_EQ(harness->property("tokenValue", "text").toString(), QString(32, QChar(0x2022)));
    EXPECT_FALSE(harness->property("revealDone", "enabled").toBool());
    // The tick is what enables the button; nothing else changes between the two checks.
    harness->click("savedCheck");
    settle();
    EXPECT_TRUE(harness->property("revealDone", "enabled").toBool());
    harness->click("toggleToken");
    settle();
    EXPECT_EQ(harness->property("tokenValue", "text").toString(), "qvb_123");
    harness->saveForReview("bot_token_reveal");

    // A second load into the same harness starts a new page, so the tick and the toggle from the
    // first one do not carry over.
    ASSERT_TRUE(harness->load("presentation/screens/BotTokenRevealScreen.qml",
                              {{"botName", "Deploy"}, {"token", ""}, {"regeneration", true}}, {800, 700}));
    settle();
    EXPECT_EQ(harness->property("tokenValue", "text").toString(), "Токен не пришёл в ответе сервиса");
    // With no token there is nothing to confirm or copy, so both controls disappear and the button
    // is enabled at once.
    EXPECT_FALSE(harness->isShown("savedCheck"));
    EXPECT_FALSE(harness->isShown("copyToken"));
    EXPECT_TRUE(harness->property("revealDone", "enabled").toBool());
}

TEST_F(BotViews, TheFormCreatesABotWithItsEventsAndChannels) {
    ASSERT_TRUE(harness->load("presentation/screens/BotFormScreen.qml", {{"spaceId", "s1"}}, {800, 1500}))
        << harness->errors().toStdString();
    settle();
    auto *name = harness->find("botNameField");
    // Asserted, not expected, because the next line dereferences the pointer.
    ASSERT_TRUE(name);
    name->setProperty("text", "deploy-bot");
    harness->click("modeSegment_1");  // webhook
    settle();
    // The address field appears with webhook mode, so it can be looked up only after the click has
    // settled.
    ASSERT_TRUE(harness->isShown("botWebhookField"));
    harness->find("botWebhookField")->setProperty("text", "https://ci.example/hook");
    harness->click("eventChip_3");  // reactions
    settle();
    harness->saveForReview("bot_form_webhook");
    client.replyWith("integration.bot.create",
                     jsonObject(R"({"bot": {"id": "b9", "space_id": "s1", "name": "deploy-bot"}, "token": "t"})"));
    // A disabled button would send nothing, and the wait below would then run out without saying
    // why.
    ASSERT_TRUE(harness->property("botSubmit", "enabled").toBool());
    EXPECT_TRUE(harness->isShown("botSubmit"));
    harness->click("botSubmit");
    ASSERT_TRUE(spinUntil([&] { return client.count("integration.bot.create") == 1; }));
    // A request without a payload becomes an empty object, so the checks fail cleanly instead of
    // reading an empty optional.
    const QJsonObject sent = client.requests().last().payload.value_or(QJsonObject());
    EXPECT_EQ(sent.value("name"), "deploy-bot");
    EXPECT_EQ(sent.value("event_delivery_mode"), "webhook");
    // MESSAGE_CREATED was not clicked: it is the default of a new bot, and the clicked reaction
    // event is added behind it.
    EXPECT_EQ(sent.value("event_types"), (QJsonArray{"MESSAGE_CREATED", "REACTION_ADDED"}));
    EXPECT_EQ(sent.value("webhook_url"), "https://ci.example/hook");
}

} // namespace
