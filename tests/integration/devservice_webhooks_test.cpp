// Webhooks both ways against the devservice: an outside system posts into a channel through an
// incoming webhook's address (token, and the HMAC signature where required) and members see the
// message; a member's message reaches an outgoing webhook's receiver signed with its secret. Every
// post and delivery shows in the logs the client reads.
#include "devservice_test_fixture.h"
#include "fake_http_server.h"
#include "families/conversation_store.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/repositories/integration_outgoing_webhook_repository_impl.h"
#include "data/repositories/integration_webhook_repository_impl.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

// Sets an owner, who manages webhooks through the repositories, beside a member, who writes in the
// channel and watches it, both connected to one in-process service. Incoming tests post raw HTTP
// and look for the text among the member's recorded frames. Outgoing tests send as the member and
// inspect what a local HTTP server received. Frames pile up for the whole test, and posts,
// deliveries and pushes finish on the event loop, so checks spin until a result shows. The logs
// are read back over the owner's connection.
QByteArray hookSignature(const QString &secret, const QByteArray &body) {
    return "sha256=" + QMessageAuthenticationCode::hash(body, secret.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// The initialisers depend on the order of declaration: accounts first, then their connections,
// then the shared space, then the repositories on the owner's client. Both clients come from
// newClient() and so share the fixture's bus and sequence tracker.
struct DevServiceWebhooksTest : DevServiceFixture {
    ApiLogger logger{LogLevel::error};
    QNetworkAccessManager network;
    DevUser &owner = newHookUser("owner");
    DevUser &member = newHookUser("member");
    std::unique_ptr<WebSocketClientImpl> ownerClient = connectedHookUser(owner);
    std::unique_ptr<WebSocketClientImpl> memberClient = connectedHookUser(member);
    QString space = shareASpace(owner.id, {member.id});
    // Both repositories use the owner's connection, so each webhook is created and managed by the
    // owner and the member stays a plain reader and writer.
    IntegrationWebhookRepositoryImpl incoming{*ownerClient, config, logger};
    IntegrationOutgoingWebhookRepositoryImpl outgoing{*ownerClient, config, logger};
    // Nothing clears these lists, so a search also finds frames from earlier in the test. Texts
    // looked for in one test should therefore differ.
    QList<QJsonObject> memberFrames;
    QList<QJsonObject> ownerFrames;

    // Frames handled before this body runs, such as those during connecting, are not recorded.
    DevServiceWebhooksTest() {
        QObject::connect(memberClient.get(), &WebSocketClient::messageStream, [this](const QJsonObject &f) { memberFrames << f; });
        QObject::connect(ownerClient.get(), &WebSocketClient::messageStream, [this](const QJsonObject &f) { ownerFrames << f; });
    }
    // The last "<type>" frame about the webhook with this id among the frames.
    static QJsonObject lastUpdateOf(const QList<QJsonObject> &frames, const char *type, const QString &webhookId) {
        // Walks from the newest frame back, so the first hit is the latest state. When nothing
        // matches, the result is an empty object, which callers that spin read as "not yet".
        for (auto it = frames.crbegin(); it != frames.crend(); ++it)
            if (it->value("type") == QLatin1String(type) && (*it)["payload"]["webhook"]["id"].toString() == webhookId)
                return (*it)["payload"]["webhook"].toObject();
        return {};
    }
    // The frame lists are declared after the clients and so are destroyed before them, while the
    // handlers still append to them. Disconnecting and draining the queued events here comes
    // before any member goes.
    ~DevServiceWebhooksTest() override {
        ownerClient->disconnect();
        memberClient->disconnect();
        pumpEvents();
    }

    // Returns a reference to the service's own record, so the verified flag is set where the
    // service reads it. std::get throws if the account could not be created.
    DevUser &newHookUser(const char *name) {
        auto created = service.accounts().createUser(name, QString::fromLatin1(name) + "@example.org", "password1");
        DevUser &user = *std::get<DevUser *>(created);
        user.emailVerified = true;
        return user;
    }
    // Waits for the connect to finish, so the members initialised after it can already send
    // requests.
    std::unique_ptr<WebSocketClientImpl> connectedHookUser(const DevUser &user) {
        auto c = newClient();
        runTask(c->connect(config.wsUrl, service.accounts().openSession(user, "test", "desktop", "test").accessToken));
        return c;
    }
    // Takes the first conversation in the owner's list for the space, whatever its name. It relies
    // on a new space coming with at least one.
    QString generalChannel() {
        const auto &store = service.stores().get<ConversationStore>();
        return store.list(owner.id, {{"space_id", space}}).payload.value("conversations").toArray().first()["conversation_id"].toString();
    }
    // Posts as an outside system would, without a session, and returns the HTTP status. Without an
    // HTTP response the attribute is unset and the result is 0, which no expectation here accepts.
    int postTo(const QString &url, const QByteArray &body, const QByteArray &signature = {}) {
        QNetworkRequest request{QUrl(url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // An empty signature sends no header at all rather than an empty one, which is what the
        // unsigned cases need.
        if (!signature.isEmpty()) request.setRawHeader("X-Quorvalin-Signature", signature);
        QNetworkReply *reply = network.post(request, body);
        spinUntil([&] { return reply->isFinished(); });
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }
    // Searches the frames again while it spins, so it finds a message that came before the call as
    // well as one still on its way. It returns false only when the spin gives up.
    bool memberSaw(const QString &text) {
        return spinUntil([&] {
            for (const QJsonObject &f : memberFrames)
                if (f.value("type") == "message.new" && f["payload"]["message"]["text"].toString() == text) return true;
            return false;
        });
    }
};

TEST_F(DevServiceWebhooksTest, ASignedPostBecomesAMessageAndEveryRefusalIsLogged) {
    const QString channel = generalChannel();
    // The last field of the draft, true here, makes the webhook demand a signature.
    const WebhookCreationResult created =
        runTask(incoming.createWebhook(WebhookDraft{space, QStringLiteral("CI"), channel, {}, {}, {}, true}));
    ASSERT_TRUE(created.webhookUrl.startsWith(service.httpUrl("/api/v1/webhooks/incoming/").toString()));
    ASSERT_FALSE(created.signingSecret.isEmpty());

    // Serialised once, and the same bytes are both signed and posted: the HMAC covers the exact
    // body, so different whitespace alone would break it.
    const QByteArray body = QJsonDocument(QJsonObject{{"text", QStringLiteral("Сборка 7 зелёная")}}).toJson();
    struct Case {
        const char *why;
        QString url;
        QByteArray signature;
        int status;
    };
    // Keeps everything up to and including the last slash and swaps the token behind it: "x/y/tok"
    // becomes "x/y/0000".
    const QString wrongToken = created.webhookUrl.left(created.webhookUrl.lastIndexOf('/') + 1) + "0000";
    // Each case breaks one thing. The third carries a correct signature, so its 401 can only come
    // from the token.
    const Case refused[] = {
        {"no signature", created.webhookUrl, {}, 401},
        {"signed with another secret", created.webhookUrl, hookSignature("whsec_other", body), 401},
        {"a replaced token", wrongToken, hookSignature(created.signingSecret, body), 401},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(postTo(c.url, body, c.signature), c.status);
    }
    // The accepted post has to come last: the checks on the failure counters below depend on a
    // success following the three refusals.
    EXPECT_EQ(postTo(created.webhookUrl, body, hookSignature(created.signingSecret, body)), 200);
    EXPECT_TRUE(memberSaw(QStringLiteral("Сборка 7 зелёная")));

    const auto failed = runTask(incoming.getDeliveryLogs(created.webhook.id, "failed", space));
    // The post with the wrong token is logged under this webhook too, so the service recognises
    // the webhook by the address without the token.
    ASSERT_EQ(failed.size(), 3);
    EXPECT_EQ(failed.at(0).httpStatus, 401);
    // The middle of three entries is the second case, whether the log runs from the oldest or the
    // newest.
    EXPECT_EQ(failed.at(1).error, QStringLiteral("invalid signature"));
    const auto succeeded = runTask(incoming.getDeliveryLogs(created.webhook.id, "success", space));
    ASSERT_EQ(succeeded.size(), 1);
    EXPECT_EQ(succeeded.at(0).httpStatus, 200);
    EXPECT_EQ(runTask(incoming.getDeliveryLogs(created.webhook.id, "all", space)).size(), 4);
    const Webhook listed = runTask(incoming.listWebhooks(space)).first();
    // The total keeps all three refusals, while the run of consecutive failures went back to 0
    // with the success.
    EXPECT_EQ(listed.errorCount, 3);
    EXPECT_EQ(listed.consecutiveFailures, 0) << "the last post went through";
    EXPECT_TRUE(listed.lastDeliveryAt.has_value());
}

TEST_F(DevServiceWebhooksTest, TokenOnlyWebhooksNeedNoSignatureAndDisabledOnesRefuse) {
    const QString channel = generalChannel();
    const WebhookCreationResult created =
        runTask(incoming.createWebhook(WebhookDraft{space, QStringLiteral("cron"), channel, {}, {}, {}, false}));
    const QByteArray body = R"({"text":"ночной бэкап готов"})";
    EXPECT_EQ(postTo(created.webhookUrl, body), 200);
    EXPECT_TRUE(memberSaw(QStringLiteral("ночной бэкап готов")));
    // Text made only of blanks counts as missing: the webhook is active and the token right, yet
    // the post is refused with 400.
    EXPECT_EQ(postTo(created.webhookUrl, R"({"text":"  "})"), 400);

    runTask(incoming.toggleWebhook(created.webhook.id, false, space));
    // The token is still valid here, so a disabled webhook answers 403 and not the 401 of a bad
    // token.
    EXPECT_EQ(postTo(created.webhookUrl, body), 403);
    // Rotated while the webhook is off, then switched on again before the next post. That way the
    // 401 below comes from the old token and not from the disabled state.
    const WebhookTokenRotationResult rotated = runTask(incoming.rotateToken(created.webhook.id, space));
    runTask(incoming.toggleWebhook(created.webhook.id, true, space));
    EXPECT_EQ(postTo(created.webhookUrl, body), 401) << "the old address stopped working";
    EXPECT_EQ(postTo(rotated.webhookUrl, body), 200);
}

TEST_F(DevServiceWebhooksTest, TheTestSendWritesIntoTheChannelAsTheWebhook) {
    const WebhookCreationResult created =
        runTask(incoming.createWebhook(WebhookDraft{space, QStringLiteral("Alerts"), generalChannel(), {}, {}, {}, true}));
    // The call passes no text: the service writes its own fixed message, and the member receives
    // it like any other new message.
    const WebhookTestResult tested = runTask(incoming.testWebhook(created.webhook.id, space));
    EXPECT_FALSE(tested.messageId.isEmpty());
    EXPECT_TRUE(memberSaw(QStringLiteral("Проверочное сообщение webhook")));
}

TEST_F(DevServiceWebhooksTest, AMessageWithTheKeywordReachesTheReceiverSigned) {
    FakeHttpServer receiver;
    // Two paths on one server, one that accepts and one that fails, let a single message produce
    // both outcomes.
    receiver.route("POST", "/hook", {204, {}, {}});
    receiver.route("POST", "/broken", {500, {}, "boom"});
    const QString channel = generalChannel();
    const auto url = [&](const char *path) { return QStringLiteral("https://127.0.0.1:%1%2").arg(receiver.port()).arg(path); };
    // The keyword is in lower case and the matching message starts with "Deploy", so with the flag
    // after the list set to false the case of letters does not count.
    OutgoingWebhookDraft draft{space,
                               QStringLiteral("Deploy watcher"),
                               url("/hook"),
                               {},
                               {OutgoingWebhookEventType::messageCreated},
                               {channel},
                               TriggerMode::keywords,
                               TriggerConfigKeywords{{QStringLiteral("deploy")}, false},
                               false,
                               0};
    const OutgoingWebhookCreationResult created = runTask(outgoing.createOutgoingWebhook(draft));
    // The same draft with another address makes a second, independent webhook with its own secret,
    // log and counters.
    draft.url = url("/broken");
    const OutgoingWebhookCreationResult broken = runTask(outgoing.createOutgoingWebhook(draft));

    // The message without the keyword goes first, so a wrong delivery of it would already be under
    // way when the second one arrives.
    request(*memberClient, "message.send", QJsonObject{{"conversation_id", channel}, {"text", "просто привет"}});
    request(*memberClient, "message.send", QJsonObject{{"conversation_id", channel}, {"text", "Deploy 12 начался"}});
    ASSERT_TRUE(spinUntil([&] { return receiver.requestsTo("/hook").size() == 1 && receiver.requestsTo("/broken").size() == 1; }));
    // Gives a late extra request the chance to arrive before the count is checked again.
    pumpEvents();
    EXPECT_EQ(receiver.requestsTo("/hook").size(), 1) << "only the message with the keyword";
    const auto delivered = receiver.requestsTo("/hook").first();
    // Computed over the bytes as received, with the secret handed out at creation. Parsing and
    // serialising the body first could change the bytes and with them the HMAC.
    EXPECT_EQ(delivered.header("X-Quorvalin-Signature"), hookSignature(created.signingSecret, delivered.body));
    EXPECT_EQ(delivered.header("X-Quorvalin-Event"), "MESSAGE_CREATED");
    EXPECT_EQ(QJsonDocument::fromJson(delivered.body)["message"]["text"].toString(), QStringLiteral("Deploy 12 начался"));

    // The receiver having the request does not mean that its outcome is logged yet, so the log is
    // asked again until the entry is there.
    ASSERT_TRUE(spinUntil([&] { return !runTask(outgoing.listDeliveries(broken.webhook.id, "failed", 50, true, space)).isEmpty(); }));
    const auto failed = runTask(outgoing.listDeliveries(broken.webhook.id, "failed", 50, true, space));
    EXPECT_EQ(failed.first().httpStatus, 500);
    EXPECT_EQ(failed.first().status, OutgoingDeliveryStatus::failed);
    const auto fine = runTask(outgoing.listDeliveries(created.webhook.id, "success", 50, true, space));
    ASSERT_EQ(fine.size(), 1);
    EXPECT_EQ(fine.first().status, OutgoingDeliveryStatus::delivered);
    EXPECT_TRUE(fine.first().bodyPreview.value_or("").contains("Deploy 12"));
    // Managers' lists learn each delivery's outcome; members hear nothing of it.
    EXPECT_TRUE(spinUntil([&] {
        // Both conditions are false as long as lastUpdateOf finds no frame: an empty object has no
        // last_delivery_at, and its missing counter reads as 0, not 1.
        return lastUpdateOf(ownerFrames, "integration.outgoing.updated", created.webhook.id).contains("last_delivery_at") &&
               lastUpdateOf(ownerFrames, "integration.outgoing.updated", broken.webhook.id)["consecutive_failures"].toInt() == 1;
    }));
    // Asked only after the owner's updates have come, so there was something the member could have
    // been told.
    EXPECT_TRUE(lastUpdateOf(memberFrames, "integration.outgoing.updated", created.webhook.id).isEmpty());

    // The outcome comes back in the reply itself, so nothing has to be waited for.
    const OutgoingWebhookTestResult test = runTask(outgoing.testOutgoingWebhook(created.webhook.id, space));
    EXPECT_EQ(test.httpStatus, 204);
    EXPECT_FALSE(test.error.has_value());
    EXPECT_EQ(test.webhook.id, created.webhook.id);
    const OutgoingWebhookTestResult brokenTest = runTask(outgoing.testOutgoingWebhook(broken.webhook.id, space));
    EXPECT_EQ(brokenTest.httpStatus, 500);
    // A 500 counts as an error even though the receiver did answer, so the status and the error
    // are both set.
    EXPECT_TRUE(brokenTest.error.has_value());
}

// A webhook that asks for context gets the earlier messages of the channel with each delivery,
// oldest first and as many as it asked for; one that does not ask gets none.
TEST_F(DevServiceWebhooksTest, ADeliveryCarriesAsManyEarlierMessagesAsTheWebhookAsked) {
    FakeHttpServer receiver;
    receiver.route("POST", "/context", {204, {}, {}});
    receiver.route("POST", "/plain", {204, {}, {}});
    const QString channel = generalChannel();
    const auto url = [&](const char *path) { return QStringLiteral("https://127.0.0.1:%1%2").arg(receiver.port()).arg(path); };
    // The last two fields ask for context and set its size to 2.
    OutgoingWebhookDraft draft{space,     QStringLiteral("With context"), url("/context"), {}, {OutgoingWebhookEventType::messageCreated},
                               {channel}, TriggerMode::all,               TriggerConfigAll{}, true, 2};
    runTask(outgoing.createOutgoingWebhook(draft));
    draft.url = url("/plain");
    draft.includeContext = false;
    draft.contextSize = 0;
    runTask(outgoing.createOutgoingWebhook(draft));

    // Each request waits for its reply before the next is sent, which fixes the order of the
    // messages. With a context of 2, the third message carries exactly the first two.
    for (const char *text : {"первое", "второе", "третье"})
        request(*memberClient, "message.send", QJsonObject{{"conversation_id", channel}, {"text", QString::fromUtf8(text)}});
    ASSERT_TRUE(spinUntil([&] { return receiver.requestsTo("/context").size() == 3 && receiver.requestsTo("/plain").size() == 3; }));

    const QJsonDocument third = QJsonDocument::fromJson(receiver.requestsTo("/context").last().body);
    // Confirms that the last request received is the one for the third message, which the context
    // checks below take for granted.
    ASSERT_EQ(third["message"]["text"].toString(), QStringLiteral("третье"));
    const QJsonArray context = third["context"].toArray();
    ASSERT_EQ(context.size(), 2);
    EXPECT_EQ(context.at(0)["text"].toString(), QStringLiteral("первое"));
    EXPECT_EQ(context.at(1)["text"].toString(), QStringLiteral("второе"));
    // The key itself has to be absent; an empty array would fail this.
    EXPECT_FALSE(QJsonDocument::fromJson(receiver.requestsTo("/plain").last().body).object().contains("context"));
}

TEST_F(DevServiceWebhooksTest, InactiveOrOtherChannelWebhooksGetNothing) {
    FakeHttpServer receiver;
    receiver.route("POST", "/hook", {204, {}, {}});
    const QString channel = generalChannel();
    // Bound to a channel id other than the one written to below, so this webhook must stay silent
    // for that reason alone.
    OutgoingWebhookDraft draft{space,     QStringLiteral("All"), QStringLiteral("https://127.0.0.1:%1/hook").arg(receiver.port()),
                               {},        {OutgoingWebhookEventType::messageCreated}, {"conv-elsewhere"}, TriggerMode::all,
                               TriggerConfigAll{}, false, 0};
    runTask(outgoing.createOutgoingWebhook(draft));
    // An empty list means all channels, so the next webhook would match the message if it were not
    // switched off.
    draft.channelIds = {};
    const auto paused = runTask(outgoing.createOutgoingWebhook(draft));
    // Only isActive is set besides the two ids. A draft has no such field here, so the webhook is
    // created first and paused by an update.
    OutgoingWebhookChanges off;
    off.webhookId = paused.webhook.id;
    off.spaceId = space;
    off.isActive = false;
    runTask(outgoing.updateOutgoingWebhook(off));
    // The control webhook differs from the paused one in its address and in being active. Its
    // delivery proves that the message was dispatched, so silence on the other path is a decision
    // and not a delay.
    receiver.route("POST", "/control", {204, {}, {}});
    draft.url = QStringLiteral("https://127.0.0.1:%1/control").arg(receiver.port());
    runTask(outgoing.createOutgoingWebhook(draft));
    request(*memberClient, "message.send", QJsonObject{{"conversation_id", channel}, {"text", "тишина"}});
    ASSERT_TRUE(spinUntil([&] { return !receiver.requestsTo("/control").isEmpty(); })) << "an active one in all channels";
    // Both silent webhooks share this path, so one empty list covers the wrong channel and the
    // paused state.
    EXPECT_TRUE(receiver.requestsTo("/hook").isEmpty());
}

} // namespace
