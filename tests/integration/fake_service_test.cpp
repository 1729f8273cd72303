// The stand-ins themselves, driven by a raw QWebSocket and QNetworkAccessManager over loopback.
#include "support/async_helpers.h"
#include "support/fake_http_server.h"
#include "support/fake_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace vintorra::testing;

namespace {

// Text that is not a JSON object decodes to an empty object, so a bad reply shows up as a failed
// comparison of its fields rather than as a parse error.
QJsonObject decode(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }
QString encode(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// A raw client socket that keeps what it receives.
struct RawClient {
    QWebSocket socket;
    QStringList texts;
    QList<QByteArray> binaries;
    // Set on disconnect and never cleared, so each RawClient serves one connection; a test that
    // reconnects makes a new one.
    bool closed = false;

    // The handlers capture `this` and append in arrival order, which is what lets the tests
    // address messages by index.
    RawClient() {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &t) { texts << t; });
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [this](const QByteArray &b) { binaries << b; });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
    }
    // Waits for either outcome, then reads the state again, because the wait also ends when the
    // socket closes. A refused handshake and a wait that runs out both return false.
    bool open(const QUrl &url) {
        socket.open(url);
        return spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState || closed; }) &&
               socket.state() == QAbstractSocket::ConnectedState;
    }
    // Counts everything received since the client was made, not just new messages: after one reply
    // has been read, waiting for the next one takes n = 2.
    bool waitTexts(int n) { return spinUntil([&] { return texts.size() >= n; }); }
};

// The query is what sets a session connection apart from a bare one. The token carries an escaped
// plus, so `tok%2Babc` has to come back from the service as `tok+abc`.
QUrl sessionUrl(const FakeService &service) {
    QUrl url = service.url();
    url.setQuery("token=tok%2Babc&last_user_seq=12&client_heartbeat=v2");
    return url;
}

TEST(FakeService, TellsTheSessionConnectionFromTheAuthConnection) {
    FakeService service;
    RawClient auth;
    ASSERT_TRUE(auth.open(service.url()));
    RawClient session;
    ASSERT_TRUE(session.open(sessionUrl(service)));
    // The client can reach ConnectedState before the service has registered the connection, so
    // both must be counted before the pointers below are read.
    ASSERT_TRUE(service.waitForConnections(2));

    ASSERT_NE(service.sessionConnection(), nullptr);
    ASSERT_NE(service.authConnection(), nullptr);
    EXPECT_NE(service.sessionConnection(), service.authConnection());
    EXPECT_EQ(service.sessionConnection()->token(), QString("tok+abc"));
    EXPECT_EQ(service.sessionConnection()->queryValue("last_user_seq"), QString("12"));
    EXPECT_EQ(service.sessionConnection()->queryValue("client_heartbeat"), QString("v2"));
    // A connection without a token reports no value at all, which is distinct from an empty token.
    EXPECT_FALSE(service.authConnection()->token().has_value());
    EXPECT_TRUE(service.authConnection()->query().isEmpty());
}

TEST(FakeService, RefusesOtherPathsAndCanRefuseOrStallTheHandshake) {
    FakeService service;
    QUrl wrong = service.url();
    wrong.setPath("/other");
    RawClient a;
    EXPECT_FALSE(a.open(wrong));

    // The mode is switched on a running service and governs the handshakes that follow.
    service.setHandshake(FakeService::Handshake::Refuse);
    RawClient b;
    EXPECT_FALSE(b.open(service.url()));

    service.setHandshake(FakeService::Handshake::Stall);
    RawClient c;
    // Opened on the socket directly, since RawClient::open would wait for an outcome that a
    // stalled handshake does not give.
    c.socket.open(service.url());
    // Give the request time to arrive; a stalled handshake never completes on its own.
    for (int i = 0; i < 20; ++i) pumpEvents();
    EXPECT_EQ(c.socket.state(), QAbstractSocket::ConnectingState);
    // Covers all three attempts: a wrong path, a refusal and a stall each leave the count at zero.
    EXPECT_EQ(service.acceptedConnectionCount(), 0);
}

TEST(FakeService, RecordsRequestsWithPayloadAbsentOrEmptyAndRepliesByType) {
    FakeService service;
    // Four types get a scripted reply and `user.me` gets none, so the five requests below produce
    // four texts.
    service.replyWith("space.list", {{"spaces", QJsonArray{}}});
    service.replyError("message.send", "Forbidden", {{"code", "permission_denied"}});
    service.replyWithoutId("conversation.list", {{"items", 1}}, ".success");
    service.replyWithWrongId("thread.list", {});
    RawClient client;
    ASSERT_TRUE(client.open(sessionUrl(service)));

    // This request has no payload key while the next has an empty object; the service must record
    // the two differently.
    client.socket.sendTextMessage(encode({{"type", "user.me"}, {"request_id", "r0"}}));
    client.socket.sendTextMessage(encode({{"type", "space.list"}, {"request_id", "r1"}, {"payload", QJsonObject{}}}));
    client.socket.sendTextMessage(encode({{"type", "message.send"}, {"request_id", "r2"}, {"payload", QJsonObject{{"text", "hi"}}}}));
    client.socket.sendTextMessage(encode({{"type", "conversation.list"}, {"request_id", "r3"}}));
    client.socket.sendTextMessage(encode({{"type", "thread.list"}, {"request_id", "r4"}}));
    // `thread.list` is sent last on the same socket, so its reply also shows that the four earlier
    // frames have been received.
    ASSERT_TRUE(client.waitTexts(4));

    ASSERT_EQ(service.frames().size(), 5);
    EXPECT_FALSE(service.requestsOf("user.me").first().hasPayload);
    EXPECT_TRUE(service.requestsOf("space.list").first().hasPayload);
    EXPECT_TRUE(service.requestsOf("space.list").first().payload.isEmpty());
    EXPECT_EQ(service.requestsOf("message.send").first().payload.value("text").toString(), "hi");
    EXPECT_TRUE(service.frames().first().onSession);

    // Replies are shifted by one against the requests: `user.me` is unanswered, so index 0 belongs
    // to r1 and index 3 to r4.
    const auto r1 = decode(client.texts.at(0));
    EXPECT_EQ(r1.value("type").toString(), "space.list.response");
    EXPECT_EQ(r1.value("request_id").toString(), "r1");
    const auto r2 = decode(client.texts.at(1));
    EXPECT_EQ(r2.value("type").toString(), "message.send.error");
    // The error text is placed under `error` in the payload, with the extra fields beside it.
    EXPECT_EQ(r2.value("payload").toObject().value("error").toString(), "Forbidden");
    EXPECT_EQ(r2.value("payload").toObject().value("code").toString(), "permission_denied");
    const auto r3 = decode(client.texts.at(2));
    EXPECT_EQ(r3.value("type").toString(), "conversation.list.success");
    EXPECT_FALSE(r3.contains("request_id"));
    const auto r4 = decode(client.texts.at(3));
    // The id must be present but different, unlike the reply above, which has none.
    EXPECT_NE(r4.value("request_id").toString(), "r4");
    EXPECT_FALSE(r4.value("request_id").toString().isEmpty());
}

TEST(FakeService, HeldRepliesGoOutOnlyWhenReleasedOldestFirst) {
    FakeService service;
    service.holdReplies("message.send", {{"ok", true}});
    RawClient client;
    ASSERT_TRUE(client.open(sessionUrl(service)));
    client.socket.sendTextMessage(encode({{"type", "message.send"}, {"request_id", "a"}}));
    client.socket.sendTextMessage(encode({{"type", "message.send"}, {"request_id", "b"}}));
    // Both requests must have arrived before silence means anything; the pump after this gives a
    // reply sent too early the chance to show up.
    ASSERT_TRUE(service.waitForRequests("message.send", 2));
    pumpEvents();
    EXPECT_TRUE(client.texts.isEmpty());
    EXPECT_EQ(service.heldCount("message.send"), 2);

    EXPECT_EQ(service.releaseHeld("message.send", 1), 1);
    ASSERT_TRUE(client.waitTexts(1));
    EXPECT_EQ(decode(client.texts.at(0)).value("request_id").toString(), "a");
    // Without a count everything still held goes out; one of the two has already left, so the
    // result is 1.
    EXPECT_EQ(service.releaseHeld("message.send"), 1);
    ASSERT_TRUE(client.waitTexts(2));
    EXPECT_EQ(decode(client.texts.at(1)).value("request_id").toString(), "b");
}

TEST(FakeService, PushesEventsTextAndBinaryAndClosesOrDrops) {
    FakeService service;
    RawClient client;
    ASSERT_TRUE(client.open(sessionUrl(service)));
    // The pushes below need a session on the service's side, which may lag behind the client's
    // connected state.
    ASSERT_TRUE(service.waitForConnections(1));
    service.pushEvent("message.new", {{"id", "m1"}}, 7, 101);
    // Deliberately not valid JSON: pushText must deliver the string unchanged, line break
    // included.
    service.pushText("{\"type\":\"a\"}\n{bad");
    service.pushBinary(QByteArray("\x01\x02", 2));
    ASSERT_TRUE(client.waitTexts(2));
    // Binary messages are kept in their own list, so waiting for texts does not cover them.
    ASSERT_TRUE(spinUntil([&] { return client.binaries.size() == 1; }));
    const auto event = decode(client.texts.at(0));
    EXPECT_EQ(event.value("seq").toInteger(), 7);
    EXPECT_EQ(event.value("user_seq").toInteger(), 101);
    EXPECT_EQ(client.texts.at(1), "{\"type\":\"a\"}\n{bad");

    service.closeSession();
    EXPECT_TRUE(spinUntil([&] { return client.closed; }));
    EXPECT_EQ(client.socket.closeCode(), QWebSocketProtocol::CloseCodeNormal);

    RawClient second;
    ASSERT_TRUE(second.open(sessionUrl(service)));
    // The total includes the connection closed above, so the second client brings it to 2 although
    // only one is open.
    ASSERT_TRUE(service.waitForConnections(2));
    service.abortSession();
    EXPECT_TRUE(spinUntil([&] { return second.closed; }));
}

TEST(FakeService, CloseOnRequestDropsTheConnectionItCameOn) {
    FakeService service;
    service.closeOnRequest("space.list", /*abort=*/true);
    RawClient client;
    ASSERT_TRUE(client.open(sessionUrl(service)));
    client.socket.sendTextMessage(encode({{"type", "space.list"}, {"request_id", "x"}}));
    EXPECT_TRUE(spinUntil([&] { return client.closed; }));
    // The connection goes down without any reply to the request that triggered it.
    EXPECT_TRUE(client.texts.isEmpty());
}

// --- FakeHttpServer ---------------------------------------------------------------------------

struct HttpResult {
    // Stays 0 when no HTTP status was received, as QVariant converts a missing attribute to 0.
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    bool hasContentLength = false;
};

// Takes over the reply: the results are copied out and the reply is scheduled for deletion, so
// callers must not touch it afterwards. A wait that runs out is recorded as a failure, yet the
// function still returns what it has, because gtest's ASSERT macros need a void function.
HttpResult perform(QNetworkReply *reply) {
    HttpResult out;
    const bool finished = spinUntil([&] { return reply->isFinished(); });
    EXPECT_TRUE(finished);
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.contentType = reply->rawHeader("Content-Type");
    out.hasContentLength = reply->hasRawHeader("Content-Length");
    reply->deleteLater();
    return out;
}

TEST(FakeHttpServer, AnswersRoutesAndRecordsRequestsWithHeadersAndBytes) {
    FakeHttpServer http;
    http.routeJson("GET", "/desktop/updates.json", R"({"version":"1.2.3"})");
    // The last field decides whether Content-Length is sent; the `/stream` route further down
    // turns it off.
    http.route("PUT", "/upload/abc", {200, {}, {}, true});
    QNetworkAccessManager nam;

    // The route was registered without a query, so matching goes by path alone and `x=1` is
    // recorded separately.
    QNetworkRequest get(http.url("/desktop/updates.json?x=1"));
    get.setRawHeader("Authorization", "Bearer t");
    const auto g = perform(nam.get(get));
    EXPECT_EQ(g.status, 200);
    EXPECT_EQ(g.body, R"({"version":"1.2.3"})");
    EXPECT_EQ(g.contentType, "application/json");

    QNetworkRequest put(http.url("/upload/abc"));
    put.setHeader(QNetworkRequest::ContentTypeHeader, "image/png");
    // The length is given because the data contains a zero byte; built from the bare literal, the
    // array would stop after six bytes.
    const QByteArray bytes("\x89PNG\r\n\x00\x01", 8);
    const auto p = perform(nam.put(put, bytes));
    EXPECT_EQ(p.status, 200);

    const auto missing = perform(nam.get(QNetworkRequest(http.url("/nope"))));
    EXPECT_EQ(missing.status, 404);

    // The unrouted request is recorded too, even though it was answered with 404.
    ASSERT_EQ(http.requests().size(), 3);
    const auto &rg = http.requests().at(0);
    EXPECT_EQ(rg.method, "GET");
    EXPECT_EQ(rg.path, "/desktop/updates.json");
    EXPECT_EQ(rg.query.queryItemValue("x"), "1");
    // Set as `Authorization` and looked up in lower case, so the lookup must ignore case.
    EXPECT_EQ(rg.header("authorization"), "Bearer t");
    const auto &rp = http.requests().at(1);
    EXPECT_EQ(rp.method, "PUT");
    EXPECT_EQ(rp.body, bytes);
    EXPECT_EQ(rp.header("Content-Type"), "image/png");
}

TEST(FakeHttpServer, HeldRouteAnswersOnReleaseAndABodyWithoutLengthEndsWithTheConnection) {
    FakeHttpServer http;
    http.route("GET", "/slow", {503, {{"Retry-After", "7"}}, "busy", true});
    http.hold("GET", "/slow");
    http.route("GET", "/stream", {200, {}, QByteArray(10000, 'z'), false});
    QNetworkAccessManager nam;

    // Not passed to perform(), which would block until the reply finished, while this one finishes
    // only after the release below.
    QNetworkReply *slow = nam.get(QNetworkRequest(http.url("/slow")));
    // A held count of 1 proves the request reached the server, so the unfinished reply is due to
    // the hold and not to a slow connection.
    ASSERT_TRUE(spinUntil([&] { return http.heldCount() == 1; }));
    pumpEvents();
    EXPECT_FALSE(slow->isFinished());
    EXPECT_EQ(http.release("GET", "/slow"), 1);
    QNetworkReply *slowReply = slow;
    ASSERT_TRUE(spinUntil([&] { return slowReply->isFinished(); }));
    EXPECT_EQ(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 503);
    EXPECT_EQ(slow->rawHeader("Retry-After"), "7");
    EXPECT_EQ(slow->readAll(), "busy");
    slow->deleteLater();

    // With no length announced, the closing connection marks the end of the body; all 10000 bytes
    // must still arrive and the reply must finish normally.
    const auto s = perform(nam.get(QNetworkRequest(http.url("/stream"))));
    EXPECT_EQ(s.status, 200);
    EXPECT_EQ(s.body.size(), 10000);
    EXPECT_FALSE(s.hasContentLength);
}

} // namespace
