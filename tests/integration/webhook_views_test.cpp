// A manager connects an outside system through an incoming webhook as they do it: every area
// registered as at start-up, the application's page stack with the real main screen, integrations
// page, form, reveal page, detail and delivery log, the devservice on loopback. The outside system
// posts with what the reveal page handed over, and the channel open on the main screen shows it.
#include "composed_app.h"
#include "devservice_test_fixture.h"
#include "families/conversation_store.h"

#include "presentation/navigation/navigator.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "support/qml_harness.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

class WebhookViewsTest : public ::testing::Test, public ComposedApp {
protected:
    DevService service{clock};
    std::unique_ptr<QmlHarness> harness;
    QNetworkAccessManager outside;
    DevUser *owner = nullptr;
    QString space;
    QString channel;  // the space's first channel, open on the main screen

    void SetUp() override {
        locator.reset();
        ASSERT_TRUE(service.listen());
        owner = &newVerifiedUser(service, "owner");
        space = shareASpace(service, owner->id, {}, QStringLiteral("Сборки"));
        const auto &conversations = service.stores().get<ConversationStore>();
        channel = conversations.list(owner->id, {{"space_id", space}})
                      .payload.value("conversations")
                      .toArray()
                      .first()["conversation_id"]
                      .toString();

        ASSERT_TRUE(startSignedIn(service.wsUrl().toString(), "owner@example.org", "password1"));
        ASSERT_TRUE(spinUntil([&] { return locator.get<SpacesProvider>().selectedSpaceId() == space; }));

        ASSERT_TRUE(showApplicationPages(harness)) << harness->errors().toStdString();
        harness->settle();
        ASSERT_TRUE(harness->isShown("spaceSelector"));
    }

    void TearDown() override {
        harness.reset();
        endApp();
    }

    AuthProvider &auth() { return locator.get<AuthProvider>(); }

    bool showsSoon(const QString &name) { return harness->showsSoon(name); }

    void typeInto(const QString &fieldName, const QString &text) {
        ASSERT_TRUE(harness->typeInto(fieldName, text)) << fieldName.toStdString();
    }
    // What the copy button of one of the reveal page's value fields put on the clipboard.
    QString copiedFrom(const QString &fieldName) {
        QQuickItem *field = harness->find(fieldName);
        if (!field) return {};
        QList<QQuickItem *> pending = field->childItems();
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName() == QLatin1String("copyValue")) {
                QGuiApplication::clipboard()->clear();
                harness->click(item);
                harness->settle();
                return QGuiApplication::clipboard()->text();
            }
            pending.append(item->childItems());
        }
        return {};
    }
    // With VINTORRA_SCREENSHOTS set, the page at a wide and a narrow window.
    void saveAtTwoWidths(const QString &name) {
        for (const int width : {1280, 700}) {
            harness->resize({width, 800});
            harness->saveForReview(QStringLiteral("webhook_%1_%2").arg(name).arg(width));
        }
        harness->resize({1280, 800});
    }
    int post(const QString &url, const QByteArray &body, const QString &secret) {
        QNetworkRequest request{QUrl(url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!secret.isEmpty())
            request.setRawHeader("X-Quorvalin-Signature",
                                 "sha256=" + QMessageAuthenticationCode::hash(body, secret.toUtf8(), QCryptographicHash::Sha256).toHex());
        QNetworkReply *reply = outside.post(request, body);
        spinUntil([&] { return reply->isFinished(); });
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }
    bool channelShows(const QString &text) {
        return spinUntil([&] {
            for (const Message &m : locator.get<MessagesProvider>().messages())
                if (m.text == text) return true;
            return false;
        });
    }
};

TEST_F(WebhookViewsTest, AWebhookMadeOnItsFormCarriesASignedPostIntoTheChannelAndItsLog) {
    ASSERT_EQ(locator.get<ConversationsProvider>().selectedConversationId(), channel);
    harness->click("selectorHeader");
    ASSERT_TRUE(showsSoon("spaceMenuIntegrations"));
    harness->click("spaceMenuIntegrations");
    ASSERT_TRUE(showsSoon("webhooksCreateEmpty")) << "the incoming tab opens first, empty";
    harness->click("webhooksCreateEmpty");
    ASSERT_TRUE(showsSoon("webhookNameField"));

    typeInto("webhookNameField", "CI");
    harness->click("channelSelector");
    ASSERT_TRUE(showsSoon("channelOption_" + channel));
    harness->click("channelOption_" + channel);
    harness->settle();
    saveAtTwoWidths("form");
    harness->click("webhookSubmit");
    ASSERT_TRUE(showsSoon("revealDone")) << harness->property("webhookFormError", "text").toString().toStdString();
    EXPECT_FALSE(harness->property("revealDone", "enabled").toBool()) << "not before the tick";

    saveAtTwoWidths("reveal");
    const QString url = copiedFrom("urlField");
    const QString secret = copiedFrom("secretField");
    ASSERT_TRUE(url.startsWith(service.httpUrl("/api/v1/webhooks/incoming/").toString())) << url.toStdString();
    ASSERT_FALSE(secret.isEmpty());

    // The outside system: unsigned, refused; signed with the handed-over secret, shown in the channel.
    const QByteArray body = QJsonDocument(QJsonObject{{"text", QStringLiteral("Сборка 12 зелёная")}}).toJson();
    EXPECT_EQ(post(url, body, {}), 401);
    EXPECT_EQ(post(url, body, secret), 200);
    EXPECT_TRUE(channelShows(QStringLiteral("Сборка 12 зелёная")));

    // "Готово" after the tick leads back to the list; the card opens the webhook, its history
    // holds the refusal and the delivery.
    harness->click("savedCheck");
    harness->settle();
    harness->click("revealDone");
    const QString webhookId = url.section(QLatin1Char('/'), -2, -2);
    ASSERT_TRUE(showsSoon("webhookCard_" + webhookId));
    // The service tells managers of each post, so the card and the detail show the last delivery.
    EXPECT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->property("secondLine", "text").toString().startsWith(QStringLiteral("Последняя доставка: "));
    })) << harness->property("secondLine", "text").toString().toStdString();
    saveAtTwoWidths("list");
    harness->click("webhookCard_" + webhookId);
    ASSERT_TRUE(showsSoon("webhookHistory"));
    EXPECT_NE(harness->property("lastDelivery", "text").toString(), QStringLiteral("Нет доставок"));
    saveAtTwoWidths("detail");
    harness->click("webhookHistory");
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->property("logRows", "count").toInt() == 2;
    })) << harness->property("logRows", "count").toInt() << " rows";
    saveAtTwoWidths("log");
}

// An outgoing webhook's signing secret is replaced only after the question: the button asks,
// nothing changes until the answer, and the answer shows the new secret once.
TEST_F(WebhookViewsTest, ASigningSecretIsReplacedOnlyAfterTheQuestion) {
    harness->click("selectorHeader");
    ASSERT_TRUE(showsSoon("spaceMenuIntegrations"));
    harness->click("spaceMenuIntegrations");
    ASSERT_TRUE(showsSoon("outgoingTab"));
    harness->click("outgoingTab");
    ASSERT_TRUE(showsSoon("outgoingCreateEmpty"));
    harness->click("outgoingCreateEmpty");
    ASSERT_TRUE(showsSoon("outgoingNameField"));
    typeInto("outgoingNameField", "Deploys");
    typeInto("outgoingUrlField", "https://hooks.example.org/in");
    // The whole form in the window, its button included.
    harness->resize({1280, 1800});
    harness->settle();
    ASSERT_TRUE(harness->property("outgoingSubmit", "enabled").toBool())
        << "events required shown: " << harness->isShown("eventsRequired");
    harness->click("outgoingSubmit");
    ASSERT_TRUE(showsSoon("revealDone")) << harness->property("outgoingFormError", "text").toString().toStdString();
    const QString firstSecret = copiedFrom("secretField");
    ASSERT_FALSE(firstSecret.isEmpty());
    harness->click("savedCheck");
    harness->settle();
    harness->click("revealDone");
    harness->resize({1280, 800});

    const auto outgoingCard = [&]() -> QQuickItem * {
        QList<QQuickItem *> pending{harness->window()->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->isVisible() && item->objectName().startsWith(QLatin1String("outgoingCard_"))) return item;
            pending.append(item->childItems());
        }
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return outgoingCard() != nullptr;
    }));
    harness->click(outgoingCard());
    ASSERT_TRUE(showsSoon("outgoingRotate"));

    harness->click("outgoingRotate");
    ASSERT_TRUE(showsSoon("rotateSecretDialog")) << "the button asks first";
    pumpEvents();
    EXPECT_EQ(locator.get<Navigator>().currentPage(), "OutgoingWebhookDetailScreen") << "nothing replaced yet";
    harness->click("confirmRotateSecret");
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return locator.get<Navigator>().currentPage() == "WebhookSecretRevealScreen";
    })) << "the new secret is shown";
    ASSERT_TRUE(showsSoon("secretField"));
    const QString secondSecret = copiedFrom("secretField");
    EXPECT_FALSE(secondSecret.isEmpty());
    EXPECT_NE(secondSecret, firstSecret);
}

} // namespace
