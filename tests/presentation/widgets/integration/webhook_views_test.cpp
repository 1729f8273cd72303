// The webhook screens in the offscreen harness over real holders and a scripted service: the two
// lists, the reveal page's masked address and the incoming log's tabs.
#include "core/di/service_locator.h"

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

// Members are built in the order declared, and each needs the ones above it: the use cases are
// built from client and logger, the providers from the use cases. A reply scripted on client thus
// reaches a provider, and through the locator the QML under test.
class WebhookViews : public ::testing::Test {
protected:
    FakeWebSocketClient client;
    ApiLogger logger;
    IntegrationUseCaseSet useCases{client, logger};
    IntegrationWebhooksProvider incoming{useCases.webhooks(), nullptr};
    IntegrationOutgoingWebhooksProvider outgoing{useCases.outgoing(), nullptr};
    IntegrationBotsProvider bots{useCases.bots(), useCases.loadCommands, nullptr};
    std::unique_ptr<QmlHarness> harness;

    // The locator is one instance for the whole process, so it is emptied first of what an earlier
    // test registered. The providers are members of the fixture, so the locator must not delete
    // them. The harness comes last, when they can already be found.
    void SetUp() override {
        auto &locator = ServiceLocator::instance();
        locator.reset();
        locator.registerSingleton<IntegrationWebhooksProvider>(borrowed(incoming));
        locator.registerSingleton<IntegrationOutgoingWebhooksProvider>(borrowed(outgoing));
        locator.registerSingleton<IntegrationBotsProvider>(borrowed(bots));
        harness = std::make_unique<QmlHarness>();
    }
    // The loaded screens go while the providers are still registered, and the locator is emptied
    // before the members it refers to are destroyed.
    void TearDown() override {
        harness.reset();
        ServiceLocator::instance().reset();
    }
    void settle() {
        pumpEvents();
        harness->settle();
    }
    // trigger_config_json is JSON inside a string, so its quotes keep their backslashes even in a
    // raw literal; without them the outer object would not parse.
    static const char *outgoingJson() {
        return R"({"id": "o1", "space_id": "s1", "name": "Deploy watcher", "url": "https://r.example/hook",
                   "event_types": ["MESSAGE_CREATED", "REACTION_ADDED", "MESSAGE_DELETED"], "trigger": "keywords",
                   "trigger_config_json": "{\"keywords\":[\"deploy\"],\"case_sensitive\":false}"})";
    }
};

TEST_F(WebhookViews, TheListsShowCardsWithTheirBadges) {
    client.replyWith("integration.webhook.list", jsonObject(R"({"webhooks": [
        {"id": "w1", "space_id": "s1", "name": "CI", "require_signature": false, "icon_emoji": "🚀"},
        {"id": "w2", "space_id": "s1", "name": "Alerts", "is_active": false, "disabled_reason": "auto_failures",
         "consecutive_failures": 3}]})"));
    runTask(incoming.loadWebhooksNow("s1"));
    ASSERT_TRUE(harness->load("presentation/widgets/integration/WebhookListView.qml", {{"spaceId", "s1"}}, {700, 500}))
        << harness->errors().toStdString();
    settle();
    EXPECT_TRUE(harness->isShown("webhookCard_w1"));
    EXPECT_TRUE(harness->isShown("webhookCard_w2"));
    harness->saveForReview("webhook_list");

    client.replyWith("integration.outgoing.list", QJsonObject{{"webhooks", QJsonArray{jsonObject(outgoingJson())}}});
    runTask(outgoing.loadOutgoingWebhooksNow("s1"));
    ASSERT_TRUE(harness->load("presentation/widgets/integration/OutgoingWebhookListView.qml", {{"spaceId", "s1"}}, {700, 500}))
        << harness->errors().toStdString();
    settle();
    EXPECT_TRUE(harness->isShown("outgoingCard_o1"));
    harness->saveForReview("outgoing_list");

    // The view stays loaded with spaceId s1 while the provider loads s2, so the empty state has to
    // follow the provider's changed list, not a reload of the page.
    client.replyWith("integration.outgoing.list", QJsonObject{{"webhooks", QJsonArray{}}});
    runTask(outgoing.loadOutgoingWebhooksNow("s2"));
    settle();
    EXPECT_TRUE(harness->isShown("outgoingEmpty"));
    EXPECT_TRUE(harness->isShown("outgoingCreateEmpty"));
}

TEST_F(WebhookViews, TheRevealPageMasksTheAddressUntilAsked) {
    ASSERT_TRUE(harness->load("presentation/screens/WebhookSecretRevealScreen.qml",
                              {{"webhookName", "CI"}, {"webhookUrl", "https://q.example/in/w1/tok"}, {"signingSecret", "whsec_1"},
                               {"requireSignature", false}},
                              {800, 900}))
        << harness->errors().toStdString();
    settle();
    auto *url = harness->find("urlField");
    ASSERT_TRUE(url);
    // The mask is 32 bullets for an address of 27 characters, so its length does not give away the
    // address's.
    EXPECT_EQ(url->property("shownValue").toString(), QString(32, QChar(0x2022)));
    EXPECT_TRUE(harness->isShown("tokenOnlyNote"));
    EXPECT_FALSE(harness->property("revealDone", "enabled").toBool());
    harness->saveForReview("webhook_reveal");
}

TEST_F(WebhookViews, TheLogTabsLoadTheirFilterWhenChosen) {
    // The answer depends on the request, hence a handler: the filter "failed" gets a 401 row with
    // an error, another or absent filter a 200 row without one. It returns the whole message with
    // its type, where replyWith is given the payload alone.
    client.setHandler("integration.webhook.logs", [](const FakeWebSocketClient::Request &r) {
        const bool failed = r.payload->value("filter").toString() == "failed";
        return QJsonObject{{"type", "integration.webhook.logs.response"},
                           {"payload", QJsonObject{{"logs", QJsonArray{QJsonObject{{"http_status", failed ? 401 : 200},
                                                                                    {"response_ms", 12},
                                                                                    {"error", failed ? "invalid signature" : ""}}}}}}};
    });
    ASSERT_TRUE(harness->load("presentation/screens/WebhookDeliveryLogsScreen.qml",
                              {{"spaceId", "s1"}, {"webhookId", "w1"}, {"webhookName", "CI"}}, {800, 600}))
        << harness->errors().toStdString();
    // Opening the screen sends the first request by itself. Waiting for it before the click ties
    // the second request to the tab.
    ASSERT_TRUE(spinUntil([&] { return client.count("integration.webhook.logs") == 1; }));
    settle();
    harness->click("failedTab");
    ASSERT_TRUE(spinUntil([&] { return client.count("integration.webhook.logs") == 2; }));
    settle();
    harness->saveForReview("webhook_logs_failed");
    EXPECT_EQ(client.requests().last().payload->value("filter"), "failed");
}

} // namespace
